import { useEffect, useState } from 'react';
import type { PavoReport, PavoReportSummary } from '../../common/api.gen';
import { useKiosk } from '../KioskContext';
import { Row } from './ReportPage';
import { money, StaffPage } from './StaffPage';

export function reportTime(iso: string | null | undefined): string {
  if (!iso) return '—';
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return '—';
  return at.toLocaleString('tr-TR', { timeZone: 'Europe/Istanbul', day: '2-digit', month: '2-digit', hour: '2-digit', minute: '2-digit' });
}

function reportName(report: PavoReport): string {
  if (report.zNo !== undefined) return `Z ${report.zNo}`;
  return report.diff ? 'X fark' : report.type;
}

/** The Pavo terminal's X and Z reports of the last 30 days, one's summary, and its printout. */
export function FiscalReports() {
  const { api } = useKiosk();
  const [zOnly, setZOnly] = useState(true);
  const [reports, setReports] = useState<PavoReport[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [summary, setSummary] = useState<PavoReportSummary | null>(null);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    setReports(null);
    setFailure(null);
    void api.call('kiosk.pavoReports', { zOnly }).then((answer) => (answer.ok ? setReports(answer.reports) : setFailure(answer.message)));
  }, [api, zOnly]);

  const show = async (report: PavoReport) => {
    setMessage(null);
    const answer = await api.call('kiosk.pavoSummary', { reportId: report.id });
    if (!answer.ok) return setMessage(answer.message);
    if (!answer.summary) return setMessage('Pavo bu raporun özetini vermedi.');
    setSummary(answer.summary);
  };
  const print = async (report: PavoReport) => setMessage((await api.call('kiosk.pavoPrint', { reportId: report.id })).message);

  return (
    <StaffPage title="Yazarkasa raporları">
      <div className="s-chips">
        <button type="button" className={`s-chip${zOnly ? ' s-chip-on' : ''}`} onClick={() => setZOnly(true)}>
          Z raporları
        </button>
        <button type="button" className={`s-chip${zOnly ? '' : ' s-chip-on'}`} onClick={() => setZOnly(false)}>
          Tümü (X dahil)
        </button>
      </div>
      {message && (
        <p className="s-note" role="status">
          {message}
        </p>
      )}
      {summary && (
        <section className="s-card" aria-label="Rapor özeti">
          <h3>
            {summary.report.zNo !== undefined ? `Z ${summary.report.zNo}` : 'X raporu'} · {reportTime(summary.report.createdAt)}
          </h3>
          <Row label={`Ödemeler (${summary.report.paymentCount})`} value={money(summary.report.totalMinor)} />
          <Row label="Net" value={money(summary.report.totalMinor - summary.report.cancelledMinor)} strong />
          {summary.payments.map((p) => (
            <Row key={p.name} label={`${p.name} (${p.count})`} value={money(p.amountMinor - p.cancelledMinor)} />
          ))}
          {summary.vat.map((v) => (
            <Row key={v.name} label={v.name} value={`${money(v.baseMinor)} · ${money(v.taxMinor - v.cancelledTaxMinor)}`} />
          ))}
          {summary.documents.map((d) => (
            <Row key={d.name} label={`${d.name} (${d.count - d.cancelledCount})`} value={money(d.amountMinor)} />
          ))}
          <button type="button" className="s-button s-wide" onClick={() => void print(summary.report)}>
            Yazdır
          </button>
        </section>
      )}
      {failure && <p className="s-error">{failure}</p>}
      {!reports && !failure && <p className="s-hint">Yazarkasadan okunuyor…</p>}
      {reports?.length === 0 && <p className="s-hint">Son 31 günde rapor yok.</p>}
      <div className="s-list">
        {reports?.map((report) => (
          <button key={report.id} type="button" className="s-list-row" onClick={() => void show(report)}>
            <span>
              {reportName(report)} · {reportTime(report.createdAt)}
            </span>
            <span>
              {report.paymentCount} ödeme · {money(report.totalMinor - report.cancelledMinor)}
            </span>
          </button>
        ))}
      </div>
    </StaffPage>
  );
}
