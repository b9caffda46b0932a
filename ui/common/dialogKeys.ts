import { useEffect, useRef } from 'react';

export interface DialogKeys {
  /** Escape closes; absent while the dialog may not be left (an approval, money in flight). */
  onDismiss?: () => void;
  /** Enter confirms, unless the key lands in a field or a button that answers it itself. */
  onConfirm?: () => void;
}

/** Whether Enter on `target` is already taken: a text area, a button, a link or a form's field. */
function answersEnterItself(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.closest('form')) return true;
  return ['TEXTAREA', 'BUTTON', 'A', 'SELECT'].includes(target.tagName);
}

/**
 * Escape and Enter for the topmost open dialog: every dialog that uses this pushes itself on one
 * stack, so a key reaches only the dialog in front.
 */
export function useDialogKeys({ onDismiss, onConfirm }: DialogKeys) {
  const latest = useRef<DialogKeys>({ onDismiss, onConfirm });
  latest.current = { onDismiss, onConfirm };
  useEffect(() => {
    const me = latest;
    stack.push(me);
    return () => {
      stack.splice(stack.lastIndexOf(me), 1);
      if (stack.length === 0) for (const listener of [...closedListeners]) listener();
    };
  }, []);
}

const stack: { current: DialogKeys }[] = [];
const closedListeners = new Set<() => void>();

/** Calls `listener` whenever the last open dialog closes; answers the function that stops it. */
export function onDialogsClosed(listener: () => void): () => void {
  closedListeners.add(listener);
  return () => closedListeners.delete(listener);
}

function onKey(event: KeyboardEvent) {
  const top = stack[stack.length - 1]?.current;
  if (!top || event.defaultPrevented) return;
  if (event.key === 'Escape' && top.onDismiss) {
    event.preventDefault();
    top.onDismiss();
  } else if (event.key === 'Enter' && top.onConfirm && !answersEnterItself(event.target)) {
    event.preventDefault();
    top.onConfirm();
  }
}

if (typeof window !== 'undefined') window.addEventListener('keydown', onKey);

/** Whether a dialog is open now (scans then belong to it, not to a search field behind it). */
export function dialogOpen(): boolean {
  return stack.length > 0;
}
