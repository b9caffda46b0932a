import { useState } from 'react';
import { request, type CounterBridge } from './counterApi';
import { PinPad } from './PinPad';

/** The screen's heading ("Kasa", "Garson") with the PIN pad, shown while sign-in is needed and nobody is signed in. */
export function SignInView({ bridge, heading }: { bridge: CounterBridge; heading: string }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const submit = async (pin: string) => {
    setBusy(true);
    const result = await request(bridge, 'staff.signIn', { pin });
    setBusy(false);
    setError(result.ok ? '' : result.message);
  };

  return (
    <main className="c-signin">
      <section className="c-signin-card">
        <h1>{heading}</h1>
        <p>PIN'inizi girin</p>
        <PinPad onSubmit={submit} busy={busy} error={error} />
      </section>
    </main>
  );
}
