import type { LinkStatus, StaffUser } from '../common/types';

const LINK_TEXT: Record<string, string> = { LIVE: 'Bağlı', CONNECTING: 'Bağlanıyor' };

/** In an order "Masalar" back to the floor; elsewhere who is serving. Then the link and "Kilitle". */
export function TopBar({
  inOrder,
  onBack,
  user,
  link,
  onLock,
}: {
  inOrder: boolean;
  onBack: () => void;
  user: StaffUser | null;
  link: LinkStatus | null;
  onLock: () => void;
}) {
  const name = user?.fullName ?? 'Garson';
  const linkText = LINK_TEXT[link?.live ?? ''] ?? 'Hub yok';
  return (
    <header className="w-top">
      {inOrder ? (
        <button type="button" className="w-back" onClick={onBack}>
          ‹ Masalar
        </button>
      ) : (
        <span className="w-user">
          <span className="w-avatar" aria-hidden="true">
            {name.charAt(0).toLocaleUpperCase('tr-TR')}
          </span>
          {name}
        </span>
      )}
      <span className={link?.live === 'LIVE' ? 'w-link w-link-ok' : 'w-link'} role="status">
        {linkText}
      </span>
      {user && (
        <button type="button" onClick={onLock}>
          Kilitle
        </button>
      )}
    </header>
  );
}
