import type { ReactNode } from 'react';

/** The centred white card on the dark page that every boot screen shares. */
export function Screen({ children, wide = false }: { children: ReactNode; wide?: boolean }) {
  return (
    <main className="d-screen">
      <section className={wide ? 'd-card d-wide' : 'd-card'}>{children}</section>
    </main>
  );
}
