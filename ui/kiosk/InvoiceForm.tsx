import { useState } from 'react';
import {
  billingOf,
  draftOf,
  invoiceFault,
  invoiceFields,
  isDigitField,
  typeInvoice,
  type InvoiceDraft,
  type InvoiceField,
  type InvoiceKind,
} from './guestInput';
import { useKiosk } from './KioskContext';
import { DIGIT_PAD, Keys } from './Keys';
import type { TextKey } from './texts';

const INVOICE_ROWS = [[...'1234567890'], [...'QWERTYUIOPĞÜ'], [...'ASDFGHJKLŞİ'], [...'ZXCVBNMÖÇ.,'], ['@', '-', ' ', '/', '⌫']];

function labelOf(field: InvoiceField, kind: InvoiceKind): TextKey {
  switch (field) {
    case 'taxNumber':
      return kind === 'COMPANY' ? 'inv.vkn' : 'inv.tckn';
    case 'title':
      return kind === 'COMPANY' ? 'inv.companyName' : 'inv.name';
    case 'taxOffice':
      return 'inv.taxOffice';
    case 'city':
      return 'inv.city';
    case 'district':
      return 'inv.district';
    case 'address':
      return 'inv.address';
    case 'phone':
      return 'inv.phone';
    case 'email':
      return 'inv.email';
  }
}

/** The guest's invoice details, one field at a time on the on-screen keyboard. */
export function InvoiceForm({ onClose }: { onClose: () => void }) {
  const { t, order, setOrder } = useKiosk();
  const [draft, setDraft] = useState<InvoiceDraft>(() => draftOf(order.billing));
  const [field, setField] = useState<InvoiceField>('taxNumber');
  const [fault, setFault] = useState<TextKey | null>(null);
  const fields = invoiceFields(draft);
  const editing = fields.includes(field) ? field : fields[0];

  const update = (part: Partial<InvoiceDraft>) => {
    setDraft((held) => ({ ...held, ...part }));
    setFault(null);
  };
  const save = async () => {
    const found = invoiceFault(draft);
    if (found) return setFault(found);
    await setOrder({ billing: billingOf(draft) });
    onClose();
  };
  const remove = async () => {
    await setOrder({ billing: null });
    onClose();
  };
  const key = (pressed: string) => {
    if (pressed === 'C') return update({ [editing]: '' });
    update({ [editing]: typeInvoice(draft, editing, pressed) });
  };

  return (
    <section className="k-step k-invoice">
      <h1>{t('inv.title')}</h1>
      <div className="k-segmented" role="group">
        {(['INDIVIDUAL', 'COMPANY'] as const).map((kind) => (
          <button type="button" key={kind} aria-pressed={draft.kind === kind} className={draft.kind === kind ? 'k-selected' : ''} onClick={() => update({ kind, taxNumber: kind === draft.kind ? draft.taxNumber : '' })}>
            {t(kind === 'COMPANY' ? 'inv.company' : 'inv.individual')}
          </button>
        ))}
      </div>
      <div className="k-segmented" role="group" aria-label={t('inv.sendTo')}>
        <span>{t('inv.sendTo')}</span>
        {(['SMS', 'EMAIL'] as const).map((delivery) => (
          <button type="button" key={delivery} aria-pressed={draft.delivery === delivery} className={draft.delivery === delivery ? 'k-selected' : ''} onClick={() => update({ delivery })}>
            {t(delivery === 'SMS' ? 'inv.bySms' : 'inv.byEmail')}
          </button>
        ))}
      </div>
      <div className="k-fields">
        {fields.map((name) => (
          <button type="button" key={name} className={`k-form-field${name === editing ? ' k-selected' : ''}`} onClick={() => setField(name)}>
            <span className="k-field-label">{t(labelOf(name, draft.kind))}</span>
            <span className="k-field-value">{draft[name] || ' '}</span>
          </button>
        ))}
      </div>
      {fault && (
        <p className="k-price-problem" role="alert">
          {t(fault)}
        </p>
      )}
      {isDigitField(editing) ? <Keys rows={DIGIT_PAD} onKey={key} className="k-pad" /> : <Keys rows={INVOICE_ROWS} onKey={key} spaceLabel={t('inv.space')} />}
      <div className="k-step-actions">
        {order.billing ? (
          <button type="button" className="k-secondary" onClick={() => void remove()}>
            {t('inv.remove')}
          </button>
        ) : (
          <button type="button" className="k-secondary" onClick={onClose}>
            {t('common.back')}
          </button>
        )}
        <button type="button" className="k-primary" onClick={() => void save()}>
          {t('inv.save')}
        </button>
      </div>
    </section>
  );
}
