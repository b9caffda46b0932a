import { useEffect, useState } from 'react';
import { useKiosk } from '../KioskContext';

/** A business date as the staff area names it: "13 Aralık", or with `long` the weekday and year too. */
export function dayName(date: string, long = false): string {
  const [y, m, d] = date.split('-').map(Number);
  const at = new Date(Date.UTC(y, m - 1, d, 12));
  return at.toLocaleDateString('tr-TR', long ? { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' } : { day: 'numeric', month: 'long', timeZone: 'UTC' });
}

/** Today and up to `earlier` earlier business days with sales, and the one chosen (today at first). */
export function useBusinessDays(earlier: number) {
  const { api, status } = useKiosk();
  const today = status.businessDate;
  const [days, setDays] = useState<string[]>([today]);
  const [date, setDate] = useState(today);
  useEffect(() => {
    void api.call('kiosk.days').then((answer) => {
      if (!answer.ok) return;
      setDays([today, ...answer.days.filter((day): day is string => typeof day === 'string' && day !== today).slice(0, earlier)]);
    });
  }, [api, today, earlier]);
  return { today, days, date, setDate };
}

/** One chip per day; "Bugün" for today. */
export function DayChips({ days, today, date, onPick }: { days: string[]; today: string; date: string; onPick: (day: string) => void }) {
  return (
    <div className="s-chips">
      {days.map((day) => (
        <button key={day} type="button" className={`s-chip${day === date ? ' s-chip-on' : ''}`} onClick={() => onPick(day)}>
          {day === today ? 'Bugün' : dayName(day)}
        </button>
      ))}
    </div>
  );
}
