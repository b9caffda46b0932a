import type { Hardware } from './useHardware';

/** Which hardware bridge drives the register and printers: the main PC's, or one on this device. */
export function BridgePage({ hardware, change }: { hardware: Hardware; change: (part: Partial<Hardware>) => void }) {
  const bridge = hardware.bridge;
  return (
    <div className="s-settings-page">
      <button type="button" role="radio" aria-checked={!bridge} className={`s-choice${!bridge ? ' s-choice-on' : ''}`} onClick={() => change({ bridge: null })}>
        <strong>Ana bilgisayardaki köprü</strong>
        <small>Mağaza sunucusunun çalıştığı bilgisayarın yazarkasası ve yazıcıları (ağ üzerinden).</small>
      </button>
      <button
        type="button"
        role="radio"
        aria-checked={!!bridge}
        className={`s-choice${bridge ? ' s-choice-on' : ''}`}
        onClick={() => change({ bridge: bridge ?? { url: 'http://127.0.0.1:8790' } })}
      >
        <strong>Bu cihazdaki köprü</strong>
        <small>Bu bilgisayara bağlı yazarkasa ve bu bilgisayarda kurulu yazıcılar. Donanım köprüsü (HardwareBridge) bu cihazda çalışmalı.</small>
      </button>
      {bridge && (
        <section className="s-card">
          <label className="s-field">
            <span>Köprü adresi</span>
            <input className="s-input" value={bridge.url} onChange={(e) => change({ bridge: { ...bridge, url: e.target.value } })} />
          </label>
          <label className="s-field">
            <span>Köprü anahtarı</span>
            <input
              className="s-input"
              type="password"
              placeholder="bridge.json → Token"
              value={bridge.token ?? ''}
              onChange={(e) => change({ bridge: { url: bridge.url, ...(e.target.value ? { token: e.target.value } : {}) } })}
            />
          </label>
          <p className="s-hint">
            Anahtar, köprünün bridge.json dosyasındaki Token değeridir; AllowedOrigins listesine bu ekranın adresi ({window.location.origin}) eklenmelidir.
            {bridge.hasToken ? ' Kayıtlı bir anahtar var; boş bırakılırsa o kullanılır.' : ''}
          </p>
        </section>
      )}
    </div>
  );
}
