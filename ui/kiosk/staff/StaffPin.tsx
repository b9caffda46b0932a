import { useEffect, useState } from 'react';
import { useKiosk } from '../KioskContext';
import { useStaff } from './StaffContext';

const PAD = ['1', '2', '3', '4', '5', '6', '7', '8', '9', 'Sil', '0', 'Tamam'];

/** The PIN sign-in: the core checks the PIN (technician or staff) and keeps the person it lets in. */
export function StaffPin() {
  const { api, restart } = useKiosk();
  const { signedIn } = useStaff();
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [pin, setPin] = useState('');
  const [message, setMessage] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);

  useEffect(() => {
    void api.call('kiosk.staffAccess', { refresh: true }).then((access) => setEnabled(access.ok ? access.enabled : false));
  }, [api]);

  const submit = async () => {
    setChecking(true);
    const answer = await api.call('kiosk.signIn', { pin });
    setPin('');
    setChecking(false);
    if (answer.ok) signedIn(answer.person);
    else setMessage(answer.message);
  };
  const press = (key: string) => {
    setMessage(null);
    if (key === 'Sil') return setPin((held) => held.slice(0, -1));
    if (key === 'Tamam') return void submit();
    setPin((held) => (held.length < 8 ? held + key : held));
  };

  if (enabled === null) return <div className="s-page s-center">…</div>;
  if (!enabled)
    return (
      <div className="s-page s-center">
        <h1>Personel menüsü kapalı</h1>
        <p className="s-hint">Bu kiosk için personel PIN'i tanımlı değil; kurulumu yapan teknik ekibe başvurun.</p>
        <button type="button" className="s-button s-wide" onClick={restart}>
          Kapat
        </button>
      </div>
    );
  return (
    <div className="s-page s-center">
      <h1>Personel PIN</h1>
      <p className="s-hint">Kasadaki kendi PIN'iniz (müdür, kasiyer) ya da kurulum PIN'i.</p>
      <div className="s-dots" aria-label={`${pin.length} rakam girildi`}>
        {Array.from({ length: Math.max(4, pin.length) }, (_, i) => (
          <span key={i} className={i < pin.length ? 's-dot s-dot-on' : 's-dot'} />
        ))}
      </div>
      {message && (
        <p className="s-error" role="alert">
          {message}
        </p>
      )}
      <div className="s-pinpad">
        {PAD.map((key) => (
          <button key={key} type="button" className="s-key" disabled={checking || (key === 'Tamam' && pin.length < 4)} onClick={() => press(key)}>
            {key}
          </button>
        ))}
      </div>
      <button type="button" className="s-button s-wide" onClick={restart}>
        Vazgeç
      </button>
    </div>
  );
}
