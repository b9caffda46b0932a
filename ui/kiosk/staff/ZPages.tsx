import { useEffect, useState } from 'react';
import type { ResultOf } from '../../common/api.gen';
import { useKiosk } from '../KioskContext';
import { Row } from './ReportPage';
import { useStaff } from './StaffContext';
import { money, StaffPage } from './StaffPage';
import type { ZTaken } from './useStaffArea';

type Report = Extract<ResultOf<'kiosk.report'>, { ok: true }>;
interface ZFigures {
  sales: { netMinor: number; checkCount: number };
  open: { count: number };
  fiscal: { receiptCount: number }[];
}

/** The day end's confirmation: today's figures, and the Z only while no payment's outcome is unknown. */
export function ZConfirm() {
  const { api } = useKiosk();
  const { open } = useStaff();
  const [report, setReport] = useState<Report | null>(null);
  const [running, setRunning] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    void api.call('kiosk.report', {}).then((answer) => (answer.ok ? setReport(answer) : setMessage(answer.message)));
  }, [api]);

  const take = async () => {
    setRunning(true);
    setMessage(null);
    const answer = await api.call('kiosk.zReport');
    setRunning(false);
    if (answer.ok) open({ name: 'z-done', z: answer });
    else setMessage(`Z raporu alınamadı: ${answer.message}`.replace('Z raporu alınamadı: Z raporu alınamadı: ', 'Z raporu alınamadı: '));
  };
  const figures = report?.report as unknown as ZFigures | undefined;
  const blocked = report?.zRefusal ?? null;

  return (
    <StaffPage title="Gün sonu (Z raporu)">
      <h2>Gün sonu almak üzeresiniz</h2>
      <p>Yazar kasa Z raporunu basacak ve günü kapatacak. Bu işlem geri alınamaz. Ardından gün sonu raporu mutabakatla birlikte yazdırılır.</p>
      {figures && (
        <section className="s-card">
          <Row label="Bugünkü net satış" value={money(figures.sales.netMinor)} />
          <Row label="Satış adedi" value={String(figures.sales.checkCount)} />
          <Row label="Yazar kasa fişleri" value={String(figures.fiscal.reduce((n, f) => n + f.receiptCount, 0))} />
        </section>
      )}
      {figures && figures.open.count > 0 && <p className="s-warn">{figures.open.count} adisyon henüz ödenmedi. Z sonrası ödenirlerse yarının Z'sine girer.</p>}
      {blocked && (
        <p className="s-error" role="alert">
          {blocked}
        </p>
      )}
      {message && (
        <p className="s-error" role="alert">
          {message}
        </p>
      )}
      <button type="button" className="s-button s-wide s-danger" disabled={!report || blocked !== null || running} onClick={() => void take()}>
        {running ? 'Yazar kasa Z raporu basıyor…' : 'Z raporunu al'}
      </button>
    </StaffPage>
  );
}

const STATUS: Record<string, (z: ZTaken) => string> = {
  MATCHED: () => 'Yazar kasa ile kayıtlar tutuyor',
  MISMATCH: (z) => `Fark var: ${money(z.differenceMinor)}`,
};

export function ZDone({ z }: { z: ZTaken }) {
  return (
    <StaffPage title="Gün sonu tamam">
      <h2>Z no {z.zNo}</h2>
      <p className="s-note">{STATUS[z.status]?.(z) ?? 'Yazar kasa toplamları vermedi: Z fişini rapordaki toplamla karşılaştırın'}</p>
      <section className="s-card">
        <Row label="Yazar kasa" value={`${z.device.receiptCount} fiş · ${money(z.device.totalMinor)}`} />
        <Row label="Bizim kayıt" value={`${z.ours.receiptCount} fiş · ${money(z.ours.totalMinor)}`} />
      </section>
      <p className="s-note" role="status">
        {z.message}
      </p>
    </StaffPage>
  );
}
