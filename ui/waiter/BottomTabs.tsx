/** "Masalar" and "Servise hazır" with the ready count and the stands still on tables. */
export function BottomTabs({
  section,
  readyCount,
  standCount,
  onTables,
  onReady,
}: {
  section: 'tables' | 'ready';
  readyCount: number;
  standCount: number;
  onTables: () => void;
  onReady: () => void;
}) {
  return (
    <nav className="w-tabs" aria-label="Garson bölümleri">
      <button type="button" className={section === 'tables' ? 'w-tab w-tab-on' : 'w-tab'} onClick={onTables}>
        Masalar
      </button>
      <button type="button" className={section === 'ready' ? 'w-tab w-tab-on' : 'w-tab'} onClick={onReady}>
        Servise hazır
        {readyCount > 0 && (
          <span className="w-badge" data-testid="ready-badge">
            {readyCount}
          </span>
        )}
        {standCount > 0 && <span className="w-badge w-badge-stand">{standCount} numara</span>}
      </button>
    </nav>
  );
}
