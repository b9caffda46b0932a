import { useEffect, useState } from 'react';
import { apiClient, type MethodName, type ParamsArgs, type ParamsOf } from '../common/api.gen';
import { reloadPage, type BootBridge, type FiscalChoice, type LocalSettings, type OpenedSettings, type OutcomeMethod, type PrinterChoice } from './device';
import { HUB_ADDRESS, isSecureHubAddress, SECURE_HUB_REFUSED } from './hubAddress';
import { Screen } from './Screen';

const PAPER = [
  { mm: 80, label: '80 mm (48 karakter)' },
  { mm: 72, label: '72 mm, dar baskı alanı (42 karakter)' },
  { mm: 58, label: '58 mm (32 karakter)' },
];
const INPOS: FiscalChoice = { kind: 'INPOS', bridgeUrl: 'http://127.0.0.1:8790', fiscalDeviceId: '', token: '' };
const NOT_SENT = 'Gönderilemedi: çekirdeğe ulaşılamadı';
const BRIDGE_UNREACHED = 'Köprüye ulaşılamadı: çekirdeğe ulaşılamadı';

/** A chosen printer keeps the previous paper, code page and drawer pin, else the common ones. */
export function choosePrinter(name: string, previous: PrinterChoice | null): PrinterChoice | null {
  if (name === '') return null;
  return {
    name,
    paperWidthMm: previous?.paperWidthMm ?? 80,
    codepage: previous?.codepage ?? 'cp857',
    drawerPin: previous?.drawerPin ?? 2,
  };
}

function messageOf(outcome: { ok: boolean; message?: string | null }, fallback: string) {
  return outcome.message ?? fallback;
}

export function DeviceSettingsScreen({
  bridge,
  opened,
  onDone = reloadPage,
}: {
  bridge: BootBridge;
  opened: OpenedSettings;
  onDone?: () => void;
}) {
  const device = opened.device;
  const type = device?.deviceType ?? '';
  const [settings, setSettings] = useState<LocalSettings>(opened.settings);
  const [hubUrl, setHubUrl] = useState(device?.hubUrl ?? '');
  const [printers, setPrinters] = useState<string[]>([]);
  const [printText, setPrintText] = useState('');
  const [bridgeText, setBridgeText] = useState('');
  const [updateText, setUpdateText] = useState('');
  const [saveError, setSaveError] = useState('');
  const [confirmUnpair, setConfirmUnpair] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    apiClient(bridge)
      .call('device.printers')
      .then(
        (answer) => setPrinters(answer.ok ? answer.printers : []),
      () => setPrinters([]),
    );
  }, [bridge]);

  const change = (patch: Partial<LocalSettings>) => setSettings((held) => ({ ...held, ...patch }));
  const changePrinter = (patch: Partial<PrinterChoice>) =>
    setSettings((held) => (held.printer ? { ...held, printer: { ...held.printer, ...patch } } : held));
  const changeFiscal = (patch: Partial<Extract<FiscalChoice, { kind: 'INPOS' }>>) =>
    setSettings((held) => (held.fiscal.kind === 'INPOS' ? { ...held, fiscal: { ...held.fiscal, ...patch } } : held));

  const hubValid = !device || HUB_ADDRESS.test(hubUrl.trim());
  const sellsHere = type === 'POS' || type === 'KIOSK';

  const call = <M extends MethodName>(method: M, params: ParamsOf<M>) => apiClient(bridge).call(method, ...([params] as ParamsArgs<M>));

  async function run<M extends OutcomeMethod>(method: M, params: ParamsOf<M>, show: (text: string) => void, waiting: string, fallback: string) {
    show(waiting);
    try {
      show(messageOf(await call(method, params), fallback));
    } catch {
      show(fallback);
    }
  }

  async function finish<M extends OutcomeMethod>(method: M, params: ParamsOf<M>) {
    setBusy(true);
    try {
      const outcome = await call(method, params);
      if (outcome.ok) return onDone();
      setSaveError(outcome.message ?? 'Kaydedilemedi.');
    } catch {
      setSaveError('Kaydedilemedi: çekirdeğe ulaşılamadı');
    }
    setBusy(false);
  }

  return (
    <Screen wide>
      <h1>Cihaz ayarları</h1>
      {device ? (
        <p className="d-muted">
          {device.label} · {device.deviceName} · {device.storeName}
          <br />
          Hub: {device.hubUrl} · Cihaz no: {device.deviceNo}
        </p>
      ) : (
        <p className="d-muted">Cihaz henüz eşleşmedi.</p>
      )}

      {device && (
        <label className="d-field">
          <span>Hub adresi</span>
          <input placeholder="http://192.168.1.10:8787" value={hubUrl} onChange={(event) => setHubUrl(event.target.value)} />
          {!device.hubUrl && <span className="d-error">Şubenin hub adresi tanımlı değil; buraya girin.</span>}
          {isSecureHubAddress(hubUrl) && <span className="d-error">{SECURE_HUB_REFUSED}</span>}
        </label>
      )}

      {sellsHere && (
        <fieldset className="d-group">
          <legend>Yazarkasa (ÖKC)</legend>
          <label className="d-choice">
            <input type="radio" checked={settings.fiscal.kind === 'SIMULATED'} onChange={() => change({ fiscal: { kind: 'SIMULATED' } })} /> Benzetim
            (deneme; fiş kesilmez)
          </label>
          <label className="d-choice">
            <input
              type="radio"
              checked={settings.fiscal.kind === 'INPOS'}
              onChange={() => change({ fiscal: { ...INPOS } })}
            />{' '}
            Inpos M530 (bu PC'deki köprü)
          </label>
          {settings.fiscal.kind === 'INPOS' && (
            <>
              <label className="d-field">
                <span>Köprü adresi</span>
                <input value={settings.fiscal.bridgeUrl} onChange={(event) => changeFiscal({ bridgeUrl: event.target.value })} />
              </label>
              <label className="d-field">
                <span>Köprü anahtarı (bridge.json → token)</span>
                <input
                  type="password"
                  autoComplete="off"
                  placeholder={settings.fiscal.hasToken ? 'kayıtlı; değiştirmek için yazın' : ''}
                  value={settings.fiscal.token ?? ''}
                  onChange={(event) => changeFiscal({ token: event.target.value })}
                />
              </label>
              <label className="d-field">
                <span>Yazarkasa kaydı (yönetim panelindeki ÖKC kimliği)</span>
                <input value={settings.fiscal.fiscalDeviceId} onChange={(event) => changeFiscal({ fiscalDeviceId: event.target.value })} />
              </label>
              <div className="d-row">
                <button
                  type="button"
                  className="d-ghost"
                  onClick={() =>
                    settings.fiscal.kind === 'INPOS' &&
                    run(
                      'device.bridgeTest',
                      { bridgeUrl: settings.fiscal.bridgeUrl, token: settings.fiscal.token ?? '' },
                      setBridgeText,
                      'Deneniyor…',
                      BRIDGE_UNREACHED,
                    )
                  }
                >
                  Bağlantıyı dene
                </button>
              </div>
              {bridgeText && <p className="d-result">{bridgeText}</p>}
            </>
          )}
        </fieldset>
      )}

      {sellsHere && (
        <fieldset className="d-group">
          <legend>Fiş yazıcısı ve para çekmecesi</legend>
          <label className="d-field">
            <span>Yazıcı</span>
            <select
              value={settings.printer?.name ?? ''}
              onChange={(event) => change({ printer: choosePrinter(event.target.value, settings.printer) })}
            >
              <option value="">Yok (şubenin ağ yazıcısı kullanılır)</option>
              {printers.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </label>
          {settings.printer && (
            <>
              <label className="d-field">
                <span>Kâğıt</span>
                <select value={settings.printer.paperWidthMm} onChange={(event) => changePrinter({ paperWidthMm: Number(event.target.value) })}>
                  {PAPER.map((paper) => (
                    <option key={paper.mm} value={paper.mm}>
                      {paper.label}
                    </option>
                  ))}
                </select>
              </label>
              <label className="d-field">
                <span>Türkçe karakter seti</span>
                <select
                  value={settings.printer.codepage}
                  onChange={(event) => changePrinter({ codepage: event.target.value === 'cp1254' ? 'cp1254' : 'cp857' })}
                >
                  <option value="cp857">CP857 (çoğu yazıcı)</option>
                  <option value="cp1254">Windows-1254</option>
                </select>
              </label>
              <label className="d-field">
                <span>Çekmece pini</span>
                <select value={settings.printer.drawerPin} onChange={(event) => changePrinter({ drawerPin: Number(event.target.value) })}>
                  <option value={2}>Pin 2 (çoğu çekmece)</option>
                  <option value={5}>Pin 5</option>
                </select>
              </label>
              <p className="d-muted">
                Para çekmecesi yazıcının çekmece portuna (24 V) bağlıdır; nakit alınınca kasa yazıcıya açma komutu gönderir.
              </p>
              <div className="d-row">
                <button
                  type="button"
                  className="d-ghost"
                  onClick={() => run('device.testSlip', { printer: settings.printer }, setPrintText, 'Gönderiliyor…', NOT_SENT)}
                >
                  Deneme fişi
                </button>
                <button
                  type="button"
                  className="d-ghost"
                  onClick={() => run('device.openDrawer', { printer: settings.printer }, setPrintText, 'Gönderiliyor…', NOT_SENT)}
                >
                  Çekmeceyi aç
                </button>
              </div>
              {printText && <p className="d-result">{printText}</p>}
            </>
          )}
        </fieldset>
      )}

      {(type === 'KIOSK' || type === 'KDS' || type === 'ORDER_STATUS_BOARD') && (
        <label className="d-choice">
          <input type="checkbox" checked={settings.kioskFullscreen} onChange={(event) => change({ kioskFullscreen: event.target.checked })} /> Tam
          ekran (çerçevesiz)
        </label>
      )}

      {type === 'KDS' && settings.kitchen && (
        <button type="button" className="d-ghost" onClick={() => change({ kitchen: null })}>
          İstasyonu yeniden seç ({settings.kitchen.view === 'expo' ? 'expo' : 'istasyon'})
        </button>
      )}

      <label className="d-choice">
        <input type="checkbox" checked={settings.autostart} onChange={(event) => change({ autostart: event.target.checked })} /> Bilgisayar açılınca
        başlat
      </label>

      {device && (
        <div className="d-group">
          <div className="d-row">
            <button
              type="button"
              className="d-ghost"
              onClick={() => run('device.updateCheck', {}, setUpdateText, 'Denetleniyor…', 'Denetlenemedi: çekirdeğe ulaşılamadı')}
            >
              Güncellemeleri denetle
            </button>
            {updateText.startsWith('Yeni sürüm') && (
              <button
                type="button"
                className="d-ghost"
                onClick={() =>
                  run(
                    'device.updateInstall',
                    {},
                    setUpdateText,
                    'İndiriliyor ve kuruluyor; uygulama yeniden başlayacak…',
                    'Kurulamadı: çekirdeğe ulaşılamadı',
                  )
                }
              >
                Şimdi güncelle
              </button>
            )}
          </div>
          {updateText && <p className="d-result">{updateText}</p>}
        </div>
      )}

      {saveError && (
        <div className="d-error" role="alert">
          {saveError}
        </div>
      )}
      <div className="d-row">
        <button
          type="button"
          className="d-primary"
          disabled={!hubValid || busy}
          onClick={() => finish('device.saveSettings', device ? { settings, hubUrl } : { settings })}
        >
          Kaydet ve yeniden başlat
        </button>
        <button type="button" className="d-ghost" disabled={busy} onClick={() => finish('device.restart', {})}>
          Vazgeç
        </button>
      </div>

      {device &&
        (confirmUnpair ? (
          <div className="d-confirm" role="alertdialog">
            <p>Bu cihazın şube eşleşmesi kaldırılsın mı? Yeniden eşleştirmek için yeni kod gerekir.</p>
            <div className="d-row">
              <button type="button" className="d-danger" disabled={busy} onClick={() => finish('device.unpair', {})}>
                Evet, kaldır
              </button>
              <button type="button" className="d-ghost" onClick={() => setConfirmUnpair(false)}>
                Hayır
              </button>
            </div>
          </div>
        ) : (
          <button type="button" className="d-danger" onClick={() => setConfirmUnpair(true)}>
            Eşleşmeyi kaldır
          </button>
        ))}
    </Screen>
  );
}
