import { useEffect, useRef, useState } from 'react';
import { useFitCount } from '../common/fitCount';
import { clockText, headerDate } from '../common/format';
import { ROLE_LABELS } from '../common/permissions';
import { hubStatusText, type Section, type SectionId } from './sections';
import type { FiscalBadge } from './useCounterData';
import type { LinkStatus, StaffUser } from '../common/types';

const TAB_GAP = 4;

/** What the register badge says; nothing when the core has not told yet. */
export function registerBadge(badge: FiscalBadge | null): { text: string; ok: boolean } | null {
  if (badge?.cardsAccepted === false) return { text: 'Yazarkasa yok', ok: false };
  if (!badge?.status) return null;
  const { connected, message } = badge.status;
  return { text: message ?? (connected ? 'Yazarkasa bağlı' : 'Yazarkasa bağlı değil'), ok: connected };
}

function TabLabel({ section, badge }: { section: Section; badge: number }) {
  return (
    <>
      {section.label}
      {badge > 0 && <span className="c-badge">{badge}</span>}
    </>
  );
}

/**
 * Store and date, the section tabs, the signed-in person, the register badge, hub status, clock, on
 * one row: the tabs that do not fit go under "Diğer".
 */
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
  const box = useRef<HTMLElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const [menu, setMenu] = useState(false);
  const fit = useFitCount(box, measure, TAB_GAP, sections.map((s) => `${s.id}:${badges[s.id] ?? 0}`).join());
  const shown = sections.slice(0, fit);
  const more = sections.slice(fit);
  const isOn = (id: SectionId) => active === id || (active === 'pay' && id === 'sell');
  const register = registerBadge(badge);
  const moreBox = useRef<HTMLDivElement>(null);

  // The menu closes on a tap anywhere else.
  useEffect(() => {
    if (!menu) return;
    const onDown = (event: PointerEvent) => {
      if (!moreBox.current?.contains(event.target as Node)) setMenu(false);
    };
    document.addEventListener('pointerdown', onDown);
    return () => document.removeEventListener('pointerdown', onDown);
  }, [menu]);
  const choose = (id: SectionId) => {
    setMenu(false);
    onSection(id);
  };

  return (
    <header className="c-header">
      <div className="c-store">
        <b>{storeName}</b>
        <span>{headerDate(now)}</span>
      </div>
      <nav className="c-tabs" aria-label="Bölümler" ref={box}>
        <div className="c-tabs-measure" ref={measure} aria-hidden="true">
          {sections.map((section) => (
            <span key={section.id} className="c-tab">
              <TabLabel section={section} badge={badges[section.id] ?? 0} />
            </span>
          ))}
          <span className="c-tab">Diğer ▾</span>
        </div>
        {shown.map((section) => (
          <button
            key={section.id}
            type="button"
            className={isOn(section.id) ? 'c-tab c-tab-on' : 'c-tab'}
            aria-current={active === section.id ? 'page' : undefined}
            onClick={() => choose(section.id)}
          >
            <TabLabel section={section} badge={badges[section.id] ?? 0} />
          </button>
        ))}
        {more.length > 0 && (
          <div className="c-more" ref={moreBox}>
            <button
              type="button"
              className={more.some((s) => isOn(s.id)) ? 'c-tab c-tab-on' : 'c-tab'}
              aria-haspopup="menu"
              aria-expanded={menu}
              onClick={() => setMenu((open) => !open)}
            >
              Diğer ▾
            </button>
            {menu && (
              <div className="c-more-menu" role="menu" aria-label="Diğer bölümler">
                {more.map((section) => (
                  <button key={section.id} type="button" role="menuitem" className={isOn(section.id) ? 'c-tab c-tab-on' : 'c-tab'} onClick={() => choose(section.id)}>
                    <TabLabel section={section} badge={badges[section.id] ?? 0} />
                  </button>
                ))}
              </div>
            )}
          </div>
        )}
      </nav>
      {user && (
        <button type="button" className="c-user" title={`${ROLE_LABELS[user.role] ?? user.role} · dokununca kasa kilitlenir`} onClick={onLock}>
          {user.fullName} · Kilitle
        </button>
      )}
      {register && (
        <span className={register.ok ? 'c-pill c-pill-ok' : 'c-pill c-pill-bad'} data-testid="register-badge">
          {register.text}
        </span>
      )}
      <span className={link?.mode === 'NORMAL' || link?.mode === 'HUB_ONLY' ? 'c-pill c-pill-ok' : 'c-pill c-pill-bad'} data-mode={link?.mode ?? ''}>
        {hubStatusText(link?.mode ?? null, false /* the core does not say whether the hub is a standby */)}
      </span>
      <time className="c-clock">{clockText(now)}</time>
    </header>
  );
}
