import type { ReactNode } from 'react';
import type { LinkStatus } from '../common/api.gen';
import { clockText } from '../common/format';

function linkText(link: LinkStatus | null): string {
  if (link?.live === 'LIVE') return 'Hub bağlı';
  if (link?.live === 'CONNECTING') return 'Bağlanıyor…';
  return 'Hub yok';
}

/** The bar over the station and the pass: its title, the view's own controls, the link and the clock. */
export function TopBar({ title, link, now, children }: { title: string; link: LinkStatus | null; now: Date; children?: ReactNode }) {
  return (
    <header className="k-bar">
      <h1 className="k-title">{title}</h1>
      <div className="k-bar-tools">{children}</div>
      <span className={`k-link k-link-${(link?.live ?? 'OFFLINE').toLowerCase()}`} role="status">
        {linkText(link)}
      </span>
      <time className="k-clock">{clockText(now)}</time>
    </header>
  );
}
