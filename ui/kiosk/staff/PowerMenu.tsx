import { useState } from 'react';
import { useKiosk } from '../KioskContext';

type Asking = 'quit' | 'shutdown' | null;

/** Closing the application or switching the PC off; only inside the device's own window. */
export function PowerMenu() {
  const { api } = useKiosk();
  const [open, setOpen] = useState(false);
  const [asking, setAsking] = useState<Asking>(null);
  const [error, setError] = useState<string | null>(null);
  if (!window.webkit?.messageHandlers?.kuvel) return null;

  const confirm = async () => {
    if (asking === 'quit') return void api.call('app.quit');
    const answer = await api.call('app.shutdown');
    if (!answer.ok) setError(answer.message);
  };

  return (
    <div className="s-power">
      <button type="button" className="s-button s-wide" onClick={() => setOpen(!open)}>
        ⏻ Kapat
      </button>
      {open && !asking && (
        <div className="s-chips">
          <button type="button" className="s-button" onClick={() => setAsking('quit')}>
            Uygulamayı kapat
          </button>
          <button type="button" className="s-button s-danger" onClick={() => setAsking('shutdown')}>
            Bilgisayarı kapat
          </button>
        </div>
      )}
      {asking && (
        <div className="s-confirm" role="alertdialog" aria-label="Kapatma onayı">
          <p>
            {asking === 'quit'
              ? 'Kiosk uygulaması kapatılsın mı? Yeniden açmak için masaüstündeki Rimo Vevez kısayolunu kullanın ya da bilgisayarı yeniden başlatın.'
              : 'Bilgisayar kapatılsın mı? Kiosk yeniden açılana kadar sipariş alınamaz.'}
          </p>
          <button type="button" className="s-button" onClick={() => setAsking(null)}>
            Vazgeç
          </button>
          <button type="button" className="s-button s-danger" onClick={() => void confirm()}>
            Kapat
          </button>
        </div>
      )}
      {error && (
        <p className="s-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
