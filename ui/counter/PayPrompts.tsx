import { Dialog } from '../common/Dialog';

/** A question the cashier answers before the view goes on. */
export interface Question {
  label: string;
  text: string;
  yes: string;
  onYes: () => void;
}

export function QuestionDialog({ question, onClose }: { question: Question; onClose: () => void }) {
  const yes = () => {
    onClose();
    question.onYes();
  };
  return (
    <Dialog
      label={question.label}
      onDismiss={onClose}
      onConfirm={yes}
      actions={
        <>
          <button type="button" onClick={onClose}>
            Vazgeç
          </button>
          <button type="button" className="c-primary" onClick={yes}>
            {question.yes}
          </button>
        </>
      }
    >
      <p>{question.text}</p>
    </Dialog>
  );
}

/** The meal-card firms of the store, "Cihazda seçilsin" (the device asks) and "Vazgeç". */
export function FirmDialog({ firms, onChoose, onClose }: { firms: { code: string; name: string }[]; onChoose: (code: string | null) => void; onClose: () => void }) {
  return (
    <Dialog
      label="Yemek kartı firması"
      title="Yemek kartı firması"
      onDismiss={onClose}
      actions={
        <button type="button" onClick={onClose}>
          Vazgeç
        </button>
      }
    >
      <div className="c-row">
        {firms.map((firm) => (
          <button key={firm.code} type="button" onClick={() => onChoose(firm.code)}>
            {firm.name}
          </button>
        ))}
        <button type="button" onClick={() => onChoose(null)}>
          Cihazda seçilsin
        </button>
      </div>
    </Dialog>
  );
}
