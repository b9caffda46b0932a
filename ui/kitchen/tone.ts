// The tone a kitchen display plays when new tickets or kitchen notes arrive.

/**
 * The keys seen so far with those shown now added, and how many of them are new. The first look
 * (`seen` null) only records: orders already waiting when the screen starts make no sound.
 */
export function arrivals(seen: ReadonlySet<string> | null, shown: readonly string[]): { seen: Set<string>; fresh: number } {
  const next = new Set(seen ?? []);
  let fresh = 0;
  for (const key of shown) {
    if (next.has(key)) continue;
    next.add(key);
    if (seen) fresh += 1;
  }
  return { seen: next, fresh };
}

let context: AudioContext | null = null;

/** One tone: 880 Hz for 0.18 s at `volume` (0–100) × 0.0025. A device without sound stays silent. */
export function playTone(volume: number): void {
  try {
    context ??= new AudioContext();
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.frequency.value = 880;
    gain.gain.value = Math.max(0, Math.min(100, volume)) * 0.0025;
    oscillator.connect(gain).connect(context.destination);
    oscillator.start();
    oscillator.stop(context.currentTime + 0.18);
  } catch {
    // no sound output here
  }
}
