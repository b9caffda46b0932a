import { useEffect, useState } from 'react';
import { useKiosk } from '../KioskContext';
import type { Hardware } from './useHardware';

type Change = (part: Partial<Hardware>) => void;

const FISCAL_KINDS: [string, string, string][] = [
  ['DEVICE', 'Cihaz uygulamasındaki gibi', 'Kiosk uygulamasının kurulumda seçilen yazarkasası (tarayıcıda simülatör).'],
  ['PAVO', 'Pavo · ağ (REST)', 'Mağaza ağındaki Pavo; mağaza sunucusu üzerinden. Kiosk modunda: kartı müşteri okutur, hata olursa yeniden deneme ekranı çıkmaz.'],
  ['GMP3', 'Inpos · kablolu / ağ (GMP3)', 'Cihaz köprünün bilgisayarına bağlı (Köprü bölümü); fiş ve kart ödemesi kiosktan.'],
  ['NONE', 'Yazarkasa yok (deneme)', 'Satış fiş kesilmiş sayılır, mali değeri yoktur.'],
];
const PRINT_ON: [string, string][] = [
  ['DEVICE', "Pavo'da"],
  ['APP', "Kiosk'un fiş yazıcısında"],
  ['BOTH', 'İkisinde de'],
];

export function FiscalPage({ hardware, change }: { hardware: Hardware; change: Change }) {
  const { api } = useKiosk();
  const fiscal = hardware.fiscal;
  const [answer, setAnswer] = useState<string | null>(null);
  const choose = (kind: string) => change({ fiscal: kind === 'PAVO' ? { host: '', port: 4567, receiptWidth: '80mm', ...fiscal, kind } : { ...fiscal, kind } });
  const set = (field: string, value: unknown) => change({ fiscal: { ...fiscal, [field]: value } });
  const terminal = { host: String(fiscal.host ?? ''), port: Number(fiscal.port ?? 4567) };
  const ask = async (method: 'kiosk.pavoPair' | 'kiosk.pavoPing' | 'kiosk.pavoKioskMode', on?: boolean) => {
    setAnswer('…');
    setAnswer((await api.call(method, { ...terminal, ...(on === undefined ? {} : { on }) })).message);
  };

  return (
    <div className="s-settings-page">
      {FISCAL_KINDS.map(([kind, label, hint]) => (
        <button key={kind} type="button" role="radio" aria-checked={fiscal.kind === kind} className={`s-choice${fiscal.kind === kind ? ' s-choice-on' : ''}`} onClick={() => choose(kind)}>
          <strong>{label}</strong>
          <small>{hint}</small>
        </button>
      ))}
      {fiscal.kind === 'PAVO' && (
        <section className="s-card">
          <label className="s-field">
            <span>Pavo IP adresi</span>
            <input className="s-input" value={terminal.host} onChange={(e) => set('host', e.target.value.trim())} />
          </label>
          <label className="s-field">
            <span>Port</span>
            <input
              className="s-input"
              inputMode="numeric"
              value={String(fiscal.port ?? '')}
              onChange={(e) => {
                const digits = e.target.value.replace(/\D/g, '').slice(0, 5);
                const port = Number(digits);
                set('port', port > 0 && port < 65536 ? port : 4567);
              }}
            />
          </label>
          <div className="s-field">
            <span>Fiş kâğıdı</span>
            <div className="s-chips">
              {['80mm', '58mm'].map((width) => (
                <button key={width} type="button" className={`s-chip${fiscal.receiptWidth === width ? ' s-chip-on' : ''}`} onClick={() => set('receiptWidth', width)}>
                  {width.replace('mm', ' mm')}
                </button>
              ))}
            </div>
          </div>
          <div className="s-field">
            <span>Satış belgesi nerede basılsın</span>
            <div className="s-chips">
              {PRINT_ON.map(([key, label]) => (
                <button key={key} type="button" className={`s-chip${(fiscal.receiptPrintOn ?? 'DEVICE') === key ? ' s-chip-on' : ''}`} onClick={() => set('receiptPrintOn', key)}>
                  {label}
                </button>
              ))}
            </div>
          </div>
          <div className="s-chips">
            <button type="button" className="s-button" onClick={() => void ask('kiosk.pavoPair')}>
              Eşleştir (Pavo'da onaylayın)
            </button>
            <button type="button" className="s-button" onClick={() => void ask('kiosk.pavoPing')}>
              Bağlantıyı dene
            </button>
            <button type="button" className="s-button" onClick={() => void ask('kiosk.pavoKioskMode', true)}>
              Pavo'yu kiosk moduna al
            </button>
            <button type="button" className="s-button" onClick={() => void ask('kiosk.pavoKioskMode', false)}>
              Kiosk modundan çıkar
            </button>
          </div>
          {answer && (
            <p className="s-note" role="status">
              {answer}
            </p>
          )}
          <p className="s-hint">
            Pavo oturumu açık ve ana ekranda olmalı. Kart ödemesinde müşteri kartı Pavo'da okutur; 60 saniyede okutulmazsa ya da vazgeçilirse kiosk ödemeyi bırakır. Fiş Pavo'dan çıkar; bankanın işyeri nüshası basılmaz.
          </p>
        </section>
      )}
    </div>
  );
}

export function PrinterPage({ hardware, change }: { hardware: Hardware; change: Change }) {
  const { api } = useKiosk();
  const printer = hardware.printer;
  const [names, setNames] = useState<string[] | null>(null);
  const [answer, setAnswer] = useState<string | null>(null);
  useEffect(() => {
    void api.call('kiosk.printers').then((listed) => setNames(listed.ok ? listed.printers : []));
  }, [api]);
  const set = (field: string, value: unknown) => change({ printer: { ...(printer ?? {}), [field]: value } });
  const test = async () => setAnswer((await api.call('kiosk.testSlip', { printer: printer as never })).message);

  return (
    <div className="s-settings-page">
      <button type="button" role="radio" aria-checked={!printer} className={`s-choice${!printer ? ' s-choice-on' : ''}`} onClick={() => change({ printer: null })}>
        <strong>Şubenin ağ yazıcısı</strong>
        <small>Kasada Ayarlar → Şube ayarları → Yazıcılar ve istasyonlar bölümünde bu kioska atanan ağ yazıcısı (mağaza sunucusu yazdırır).</small>
      </button>
      <button
        type="button"
        role="radio"
        aria-checked={!!printer}
        className={`s-choice${printer ? ' s-choice-on' : ''}`}
        onClick={() => change({ printer: printer ?? { name: '', paperWidthMm: 80, codepage: 'cp857', drawerPin: 2 } })}
      >
        <strong>Bu bilgisayardaki yazıcı (USB)</strong>
        <small>Windows sürücüsü kurulu fiş yazıcısı; uygulama doğrudan yazdırır.</small>
      </button>
      {printer && (
        <section className="s-card">
          <p className="s-hint">{names === null ? 'Yazıcılar okunuyor…' : `${names.length} yazıcı bulundu.`}</p>
          <label className="s-field">
            <span>Yazıcı</span>
            <select className="s-input" value={String(printer.name ?? '')} onChange={(e) => set('name', e.target.value)}>
              <option value="">Seçin…</option>
              {names?.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </label>
          <div className="s-field">
            <span>Kâğıt</span>
            <div className="s-chips">
              {[80, 58].map((mm) => (
                <button key={mm} type="button" className={`s-chip${printer.paperWidthMm === mm ? ' s-chip-on' : ''}`} onClick={() => set('paperWidthMm', mm)}>
                  {mm} mm
                </button>
              ))}
            </div>
          </div>
          {!printer.name && <p className="s-hint">Yazıcı seçilmeden kaydedilirse mağaza yazıcısı kullanılır.</p>}
          <button type="button" className="s-button" onClick={() => void test()}>
            Deneme fişi
          </button>
          {answer && (
            <p className="s-note" role="status">
              {answer}
            </p>
          )}
        </section>
      )}
    </div>
  );
}
