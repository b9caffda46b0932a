import { useState } from 'react';
import { initials } from './guestInput';
import { useKiosk } from './KioskContext';

/** A hub picture, or the name's initials when there is none or it does not load. */
export function Picture({ path, name, className }: { path: string | null | undefined; name: string; className?: string }) {
  const { picture } = useKiosk();
  const [failed, setFailed] = useState(false);
  const source = picture(path);
  if (!source || failed) {
    return (
      <div className={`k-initials ${className ?? ''}`} aria-hidden="true">
        {initials(name)}
      </div>
    );
  }
  return <img className={className} src={source} alt="" onError={() => setFailed(true)} />;
}
