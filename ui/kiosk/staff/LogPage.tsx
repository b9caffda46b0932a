import { useCallback, useEffect, useState } from 'react';
import type { LogEntry } from '../../common/api.gen';
import { useKiosk } from '../KioskContext';
import { StaffPage } from './StaffPage';

const LEVELS: Record<string, string> = { ERROR: 'Hata', WARN: 'Uyarı' };
const REFRESH_MS = 15_000;

function when(iso: string): string {
  const at = new Date(iso);
  return at.toLocaleString('tr-TR', { timeZone: 'Europe/Istanbul', day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

/** The kiosk's log as the hub keeps it, read again every 15 seconds. */
export function LogPage() {
  const { api } = useKiosk();
  const [problemsOnly, setProblemsOnly] = useState(false);
  const [entries, setEntries] = useState<LogEntry[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  const read = useCallback(async () => {
    const answer = await api.call('kiosk.logs', { problemsOnly });
    if (answer.ok) {
      setEntries(answer.entries);
      setFailure(null);
    } else setFailure(answer.message);
  }, [api, problemsOnly]);
  useEffect(() => {
    void read();
    const timer = setInterval(() => void read(), REFRESH_MS);
    return () => clearInterval(timer);
  }, [read]);

  return (
    <StaffPage title="Günlük">
      <div className="s-chips">
        <button type="button" className={`s-chip${problemsOnly ? '' : ' s-chip-on'}`} onClick={() => setProblemsOnly(false)}>
          Tümü
        </button>
        <button type="button" className={`s-chip${problemsOnly ? ' s-chip-on' : ''}`} onClick={() => setProblemsOnly(true)}>
          Yalnız sorunlar
        </button>
      </div>
      {failure && <p className="s-error">{failure}</p>}
      {entries?.length === 0 && <p className="s-hint">Kayıt yok.</p>}
      <ul className="s-log">
        {entries?.map((entry, i) => (
          <li key={`${entry.occurredAt}-${i}`} className={`s-log-${entry.level.toLowerCase()}`}>
            <span className="s-log-time">{when(entry.occurredAt)}</span>
            <span className="s-log-level">{LEVELS[entry.level] ?? 'Bilgi'}</span>
            <span>{entry.message}</span>
          </li>
        ))}
      </ul>
    </StaffPage>
  );
}
