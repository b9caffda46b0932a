import type { KitchenPreferences } from '../common/api.gen';
import { playTone } from './tone';

/** The station's controls in the bar: history and totals panels, waiting count, sound and volume. */
export function StationTools({
  waiting,
  preferences,
  change,
}: {
  waiting: number;
  preferences: KitchenPreferences;
  change: (next: KitchenPreferences) => void;
}) {
  return (
    <>
      <button
        type="button"
        className="k-toggle"
        aria-label="Hazırlananlar"
        aria-pressed={preferences.history}
        onClick={() => change({ ...preferences, history: !preferences.history })}
      >
        ☰
      </button>
      <span className="k-chip">{waiting} bekleyen</span>
      <button
        type="button"
        className="k-toggle"
        aria-pressed={preferences.totals}
        onClick={() => change({ ...preferences, totals: !preferences.totals })}
      >
        Toplam
      </button>
      <button
        type="button"
        className="k-toggle"
        aria-pressed={preferences.sound}
        onClick={() => change({ ...preferences, sound: !preferences.sound })}
      >
        {preferences.sound ? 'Ses açık' : 'Ses kapalı'}
      </button>
      {preferences.sound && (
        <label className="k-volume">
          <span className="k-volume-name">Ses düzeyi</span>
          <input
            type="range"
            min={0}
            max={100}
            step={10}
            aria-label="Ses düzeyi"
            value={preferences.volume}
            onChange={(event) => change({ ...preferences, volume: Number(event.target.value) })}
            onPointerUp={() => playTone(preferences.volume)}
            onKeyUp={() => playTone(preferences.volume)}
          />
          <output>{preferences.volume}</output>
        </label>
      )}
    </>
  );
}
