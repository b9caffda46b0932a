import { useEffect, useRef, type RefObject } from 'react';
import { dialogOpen, onDialogsClosed } from './dialogKeys';

/** A field that takes typing, where a keystroke belongs to the person typing, not to a scan. */
export function isTypingField(element: Element | null): boolean {
  if (!(element instanceof HTMLElement)) return false;
  if (element.isContentEditable) return true;
  if (element.tagName === 'TEXTAREA' || element.tagName === 'SELECT') return true;
  return element.tagName === 'INPUT' && !['button', 'checkbox', 'radio', 'submit'].includes((element as HTMLInputElement).type);
}

/**
 * Keeps a USB scanner's keystrokes (digits, then Enter) going into the screen's search field: focus
 * returns to `field` after every tap outside a typing field and after the last dialog closes, and a
 * key pressed while a button has focus is handed to `onStrayKey` instead of pressing that button.
 * Taps inside an element marked `data-keeps-focus` (a sheet with a field of its own) are left alone.
 */
export function useScanFocus(field: RefObject<HTMLInputElement | null>, active: boolean, onStrayKey: (key: string) => void) {
  const strayKey = useRef(onStrayKey);
  strayKey.current = onStrayKey;

  useEffect(() => {
    if (!active) return;
    const refocus = () => {
      if (dialogOpen() || isTypingField(document.activeElement)) return;
      field.current?.focus({ preventScroll: true });
    };
    const onClick = (event: MouseEvent) => {
      const target = event.target instanceof Element ? event.target : null;
      if (isTypingField(target) || target?.closest('[data-keeps-focus]')) return;
      // After the tap's own updates are drawn: a dialog it opened keeps the focus.
      setTimeout(refocus, 0);
    };
    const onKey = (event: KeyboardEvent) => {
      if (dialogOpen() || isTypingField(document.activeElement) || event.ctrlKey || event.altKey || event.metaKey) return;
      if (event.key !== 'Enter' && event.key.length !== 1) return;
      event.preventDefault();
      field.current?.focus({ preventScroll: true });
      strayKey.current(event.key);
    };
    document.addEventListener('click', onClick);
    document.addEventListener('keydown', onKey, true);
    const stop = onDialogsClosed(() => setTimeout(refocus, 0));
    refocus();
    return () => {
      document.removeEventListener('click', onClick);
      document.removeEventListener('keydown', onKey, true);
      stop();
    };
  }, [active, field]);
}
