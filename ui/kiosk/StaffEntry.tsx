import { useState } from 'react';
import type { KioskPersonView } from '../common/api.gen';
import { useKiosk } from './KioskContext';
import { DIGIT_PAD, Keys } from './Keys';

const SECTION_NAMES: Record<string, string> = { reports: 'Raporlar', refund: 'İade', menu: 'Menü', settings: 'Ayarlar' };

/** The way into the kiosk's staff area: a PIN, checked by the core, and who it let in. */
export function StaffEntry() {
  const { api, restart } = useKiosk();
  const [pin, setPin] = useState('');
  const [message, setMessage] = useState<string | null>(null);
  const [person, setPerson] = useState<KioskPersonView | null>(null);

  const key = (pressed: string) => {
    setMessage(null);
    if (pressed === 'C') return setPin('');
    if (pressed === '⌫') return setPin((held) => held.slice(0, -1));
    setPin((held) => (held.length < 8 ? held + pressed : held));
  };
  const signIn = async () => {
    const answer = await api.call('kiosk.signIn', { pin });
    setPin('');
    if (answer.ok) setPerson(answer.person);
    else setMessage(answer.message);
  };
  const leave = async () => {
    await api.call('kiosk.signOut');
    restart();
  };

  return (
    <div className="k-page k-staff">
      <div className="k-topbar">
        <button type="button" className="k-ghost" onClick={() => void leave()}>
          <span className="k-flip">←</span> Karşılama ekranı
        </button>
      </div>
      {person ? (
        <section className="k-step">
          <h1>{person.name}</h1>
          {person.roleLabel && <p className="k-sub">{person.roleLabel}</p>}
          <ul className="k-sections">
            {Object.entries(person.sections)
              .filter(([, open]) => open)
              .map(([section]) => (
                <li key={section}>{SECTION_NAMES[section] ?? section}</li>
              ))}
          </ul>
          <button type="button" className="k-primary" onClick={() => void leave()}>
            Çıkış
          </button>
        </section>
      ) : (
        <section className="k-step">
          <h1>Personel girişi</h1>
          <div className="k-stand" aria-label="PIN">
            {'•'.repeat(pin.length) || '—'}
          </div>
          {message && (
            <p className="k-price-problem" role="alert">
              {message}
            </p>
          )}
          <Keys rows={DIGIT_PAD} onKey={key} className="k-pad" />
          <button type="button" className="k-primary" disabled={pin.length === 0} onClick={() => void signIn()}>
            Giriş
          </button>
        </section>
      )}
    </div>
  );
}
