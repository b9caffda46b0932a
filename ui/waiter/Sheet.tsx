import type { ReactNode } from 'react';
import { useDialogKeys } from '../common/dialogKeys';

/** A sheet from the bottom with its title and "×"; a tap outside or Escape closes it. */
export function Sheet({ title, onClose, children }: { title: string; onClose: () => void; children: ReactNode }) {
  useDialogKeys({ onDismiss: onClose });
  return (
    <div
      className="c-backdrop w-sheet-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className="w-sheet" role="dialog" aria-modal="true" aria-label={title}>
        <div className="w-sheet-head">
          <h2>{title}</h2>
          <button type="button" aria-label="Kapat" onClick={onClose}>
            ×
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}
