import { useEffect, useRef, useState, type FormEvent } from 'react';
import { DeviceFacts } from './DeviceFacts';
import { apiClient } from '../common/api.gen';
import { reloadPage, type BootBridge } from './device';
import { Screen } from './Screen';

/** The code as the back office shows it: upper case letters and digits, 8 at most. */
export function pairingCode(typed: string): string {
  return typed
    .toUpperCase()
    .replace(/[^A-Z0-9]/g, '')
    .slice(0, 8);
}

const FAILED = 'Eşleştirme başarısız; yeniden deneyin.';

export function PairingScreen({ bridge, onPaired = reloadPage }: { bridge: BootBridge; onPaired?: () => void }) {
  const [code, setCode] = useState('');
  const [name, setName] = useState('');
  const [hubUrl, setHubUrl] = useState('');
  const [cloudUrl, setCloudUrl] = useState('');
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');
  const codeField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    codeField.current?.focus();
    apiClient(bridge)
      .call('pairing.defaults')
      .then(
      (defaults) => setCloudUrl((typed) => typed || defaults.cloudUrl),
      (failure: unknown) => console.error('pairing.defaults failed', failure),
    );
  }, [bridge]);

  const ready = code.length === 8 && name.trim() !== '' && cloudUrl.trim() !== '' && !running;

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (!ready) return;
    setError('');
    setRunning(true);
    try {
      const outcome = await apiClient(bridge).call('pairing.pair', { cloudUrl, code, name, hubUrl });
      if (outcome.ok) return onPaired();
      setError(outcome.message ?? FAILED);
    } catch (failure) {
      console.error('pairing.pair failed', failure);
      setError(FAILED);
    }
    setRunning(false);
  }

  return (
    <Screen>
      <h1>Cihazı şubeye bağla</h1>
      <p className="d-muted">
        Yönetim panelinde şubeyi açın, “Cihaz ekle”ye basın ve ekrandaki 8 haneli kodu buraya yazın. Cihazın ne
        olacağı (kasa, kiosk, mutfak…) panelde seçilir.
      </p>
      <form onSubmit={submit}>
        <label className="d-field">
          <span>Eşleştirme kodu</span>
          <input
            ref={codeField}
            className="d-code"
            placeholder="ABCD2345"
            autoComplete="off"
            autoCorrect="off"
            autoCapitalize="characters"
            spellCheck={false}
            value={code}
            onChange={(event) => setCode(pairingCode(event.target.value))}
          />
        </label>
        <label className="d-field">
          <span>Bu cihazın adı</span>
          <input required placeholder="Kasa 2, Kiosk giriş…" value={name} onChange={(event) => setName(event.target.value)} />
        </label>
        <details className="d-details">
          <summary>Bağlantı ayarları (gerekirse)</summary>
          <label className="d-field">
            <span>
              Mağaza sunucusu (hub) adresi <span className="d-muted">boşsa şube ayarındaki adres kullanılır</span>
            </span>
            <input
              placeholder="http://192.168.1.10:8787"
              value={hubUrl}
              onChange={(event) => setHubUrl(event.target.value)}
            />
          </label>
          <label className="d-field">
            <span>Bulut adresi</span>
            <input required value={cloudUrl} onChange={(event) => setCloudUrl(event.target.value)} />
          </label>
        </details>
        {error && (
          <div className="d-error" role="alert">
            {error}
          </div>
        )}
        <button type="submit" className="d-primary" disabled={!ready}>
          {running ? 'Bağlanıyor…' : 'Eşleştir'}
        </button>
      </form>
      <DeviceFacts bridge={bridge} />
    </Screen>
  );
}
