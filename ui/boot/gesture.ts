// The hidden way into the device settings: Ctrl+Shift+S, or five presses in the top-left corner
// within 2.5 seconds.

export const CORNER_PX = 60;
export const TAP_WINDOW_MS = 2500;
export const TAPS_TO_OPEN = 5;

export function isCornerPress(x: number, y: number): boolean {
  return x <= CORNER_PX && y <= CORNER_PX;
}

export function isSettingsKey(event: { ctrlKey: boolean; shiftKey: boolean; key: string }): boolean {
  return event.ctrlKey && event.shiftKey && event.key.toLowerCase() === 's';
}

/** Counts corner presses; a press that completes five within the window opens and starts over. */
export class CornerTaps {
  private moments: number[] = [];

  /** Records a corner press at `now` (ms); true when the settings should open. */
  press(now: number): boolean {
    this.moments = this.moments.filter((moment) => now - moment < TAP_WINDOW_MS);
    this.moments.push(now);
    if (this.moments.length < TAPS_TO_OPEN) return false;
    this.moments = [];
    return true;
  }
}

/**
 * Listens on `target` in the capture phase, so no screen can swallow a press: every press counts as
 * activity, and the gesture calls `open`. Answers the function that removes the listeners.
 */
export function installSettingsGesture(
  target: Pick<Document, 'addEventListener' | 'removeEventListener'>,
  open: () => void,
  activity: () => void,
  now: () => number = () => Date.now(),
): () => void {
  const taps = new CornerTaps();
  const onPointer = (event: PointerEvent) => {
    activity();
    if (isCornerPress(event.clientX, event.clientY) && taps.press(now())) open();
  };
  const onKey = (event: KeyboardEvent) => {
    activity();
    if (!isSettingsKey(event)) return;
    event.preventDefault();
    open();
  };
  target.addEventListener('pointerdown', onPointer, true);
  target.addEventListener('keydown', onKey, true);
  return () => {
    target.removeEventListener('pointerdown', onPointer, true);
    target.removeEventListener('keydown', onKey, true);
  };
}
