import { clockText, headerDate } from './format';
import { ROLE_LABELS } from './permissions';
import { hubStatusText, type Section, type SectionId } from './sections';
import type { FiscalBadge } from './useCounterData';
import type { LinkStatus, StaffUser } from './types';

/** Store and date, the section tabs, the signed-in person, the fiscal badge, hub status, clock. */
export function Header({
  storeName,
  now,
  sections,
  active,
  badges,
  onSection,
  user,
  onLock,
  badge,
  link,
}: {
  storeName: string;
  now: Date;
  sections: Section[];
  active: SectionId | 'pay';
  badges: Partial<Record<SectionId, number>>;
  onSection: (id: SectionId) => void;
  user: StaffUser | null;
  onLock: () => void;
  badge: FiscalBadge | null;
  link: LinkStatus | null;
}) {
  return (
    <header className="c-header">
      <div className="c-store">
        <b>{storeName}</b>
        <span>{headerDate(now)}</span>
      </div>
      <nav className="c-tabs" aria-label="Bölümler">
        {sections.map((section) => (
          <button
            key={section.id}
            type="button"
            className={active === section.id || (active === 'pay' && section.id === 'sell') ? 'c-tab c-tab-on' : 'c-tab'}
            aria-current={active === section.id ? 'page' : undefined}
            onClick={() => onSection(section.id)}
          >
            {section.label}
            {(badges[section.id] ?? 0) > 0 && <span className="c-badge">{badges[section.id]}</span>}
          </button>
        ))}
      </nav>
      {user && (
        <button type="button" className="c-user" title={`${ROLE_LABELS[user.role] ?? user.role} · dokununca kasa kilitlenir`} onClick={onLock}>
          {user.fullName} · Kilitle
        </button>
      )}
      {badge?.status && (
        <span className={badge.status.connected ? 'c-pill c-pill-ok' : 'c-pill c-pill-bad'}>
          {badge.status.message ?? (badge.status.connected ? 'Yazarkasa bağlı' : 'Yazarkasa bağlı değil')}
        </span>
      )}
      <span className={link?.mode === 'NORMAL' || link?.mode === 'HUB_ONLY' ? 'c-pill c-pill-ok' : 'c-pill c-pill-bad'} data-mode={link?.mode ?? ''}>
        {hubStatusText(link?.mode ?? null, false /* the core does not say whether the hub is a standby */)}
      </span>
      <time className="c-clock">{clockText(now)}</time>
    </header>
  );
}
