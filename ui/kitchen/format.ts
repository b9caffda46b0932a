// How the kitchen screens write times the core worked out.

/** Seconds as "MM:SS", the minutes with at least two digits: 65 → "01:05", 6000 → "100:00". */
export function minutesSeconds(seconds: number): string {
  const whole = Math.max(0, Math.round(seconds));
  return `${String(Math.floor(whole / 60)).padStart(2, '0')}:${String(whole % 60).padStart(2, '0')}`;
}

/** A quantity in thousandths as a person counts it: 2000 → "2", 1500 → "1,5". */
export function pieces(quantityMilli: number): string {
  return (quantityMilli / 1000).toLocaleString('tr-TR', { maximumFractionDigits: 3 });
}
