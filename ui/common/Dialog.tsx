import type { ReactNode } from 'react';
import './shared.css';
import { useDialogKeys } from './dialogKeys';

/**
 * A modal dialog: Escape and a tap outside close it when `onDismiss` is given (never for an approval
 * or while money is in flight); Enter runs `onConfirm`. `actions` stay pinned under a body that
 * scrolls on its own, so "Ekle" and "Vazgeç" are always in view.
 */
export function Dialog({
  label,
  title,
  wide = false,
  onDismiss,
  onConfirm,
  actions,
  children,
}: {
  label: string;
  title?: ReactNode;
  wide?: boolean;
  onDismiss?: () => void;
  onConfirm?: () => void;
  actions?: ReactNode;
  children: ReactNode;
}) {
  useDialogKeys({ onDismiss, onConfirm });
  return (
    <div
      className="c-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onDismiss?.();
      }}
    >
      <div className={wide ? 'c-dialog c-dialog-wide' : 'c-dialog'} role="dialog" aria-modal="true" aria-label={label}>
        {title !== undefined && <h2>{title}</h2>}
        <div className="c-dialog-body">{children}</div>
        {actions && <div className="c-dialog-actions">{actions}</div>}
      </div>
    </div>
  );
}
