import { useState } from 'react';
import type { Actions } from '../common/actions';
import type { OrderedItem } from '../common/api.gen';
import type { CatalogDisplay, ProductView } from '../common/catalogTypes';
import { tapKind } from '../common/catalogView';
import { money } from '../common/format';
import { OptionsDialog } from '../common/OptionsDialog';
import { QuantityDialog } from '../common/QuantityDialog';
import type { Ticket } from '../counter/ticketTypes';
import { ActionsSheet } from './ActionsSheet';
import { MenuPanel } from './MenuPanel';
import { OrderLines } from './OrderLines';
import { KITCHEN_NOTE_PHRASES, TABLE_NOTE_PHRASES } from './phrases';
import { PhraseSheet } from './PhraseSheet';

type SheetKind = 'actions' | 'kitchen' | 'table' | null;

/** One table's order: the menu, the lines, sending to the kitchen and the table's actions. */
export function OrderSection({
  actions,
  catalog,
  ticket,
  title,
  tableNote,
  onDevice,
  onSent,
}: {
  actions: Actions;
  catalog: CatalogDisplay | null;
  ticket: Ticket | null;
  title: string;
  tableNote: string | null;
  onDevice: boolean;
  onSent: () => void;
}) {
  const [tab, setTab] = useState<'menu' | 'lines'>('menu');
  const [sheet, setSheet] = useState<SheetKind>(null);
  const [options, setOptions] = useState<ProductView | null>(null);
  const [weighing, setWeighing] = useState<ProductView | null>(null);
  const lines = ticket?.lines ?? [];
  const newCount = ticket?.newLineCount ?? 0;
  const sentCount = lines.length - newCount;
  const kitchenNotes = ticket?.check.kitchenNotes.slice(-2) ?? [];

  const add = async (item: OrderedItem, name: string) => {
    const answer = await actions.run('session.addItem', { item });
    if (answer.ok) actions.notify('ok', `${name} eklendi`);
  };
  const tapProduct = (product: ProductView) => {
    const kind = tapKind(product);
    if (kind === 'SOLD_OUT') return actions.notify('bad', `${product.name} tükendi`);
    if (kind === 'QUANTITY') return setWeighing(product);
    if (kind === 'OPTIONS') return setOptions(product);
    void add({ productId: product.id, quantity: 1 }, product.name);
  };
  const send = async () => {
    const answer = await actions.run('session.sendToKitchen');
    if (!answer.ok) return;
    actions.notify('ok', `${newCount} ürün mutfağa gönderildi`);
    onSent();
  };
  const kitchenNote = async (text: string) => {
    const answer = await actions.run('session.kitchenNote', { text });
    if (answer.ok) {
      actions.notify('ok', 'Mutfağa not gönderildi');
      setSheet(null);
    }
  };
  const saveTableNote = async (text: string) => {
    const answer = await actions.run('session.tableNote', { text });
    if (answer.ok) {
      actions.notify('ok', text === '' ? 'Masa notu silindi' : 'Masa notu kaydedildi');
      setSheet(null);
    }
  };

  return (
    <section className="w-order" aria-label="Sipariş">
      <div className="w-order-head">
        <div className="w-grow">
          <h2>{title}</h2>
          <div className="w-muted">
            {ticket && lines.length > 0
              ? `#${ticket.check.displayNumber} · ${sentCount} mutfakta${newCount > 0 ? ` · ${newCount} yeni` : ''}`
              : 'Henüz sipariş yok'}
          </div>
        </div>
        <b className="c-money" data-testid="order-total">
          {money(ticket?.check.totals.totalMinor ?? 0)}
        </b>
      </div>
      {tableNote && (
        <button type="button" className="w-note-bar" onClick={() => setSheet('table')}>
          Masa notu {tableNote}
        </button>
      )}
      {kitchenNotes.map((note) => (
        <div key={note.id} className="w-kitchen-note">
          Mutfağa {note.text}
        </div>
      ))}
      <div className="w-subtabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === 'menu'} className={tab === 'menu' ? 'w-tab w-tab-on' : 'w-tab'} onClick={() => setTab('menu')}>
          Menü
        </button>
        <button type="button" role="tab" aria-selected={tab === 'lines'} className={tab === 'lines' ? 'w-tab w-tab-on' : 'w-tab'} onClick={() => setTab('lines')}>
          Adisyon <span className="w-badge">{lines.length}</span>
        </button>
      </div>
      <div className="w-scroll">
        {tab === 'menu' ? (
          catalog ? <MenuPanel catalog={catalog} onProduct={tapProduct} /> : <p className="w-muted">Menü henüz yüklenmedi.</p>
        ) : (
          <OrderLines actions={actions} catalog={catalog} ticket={ticket} />
        )}
      </div>
      <div className="w-order-foot">
        <button type="button" aria-label="Masa işlemleri" onClick={() => setSheet('actions')}>
          İşlemler
        </button>
        <button type="button" className="c-primary w-grow" disabled={newCount === 0} onClick={() => void send()}>
          Mutfağa gönder{newCount > 0 ? ` (${newCount})` : ''}
        </button>
      </div>
      {options && catalog && (
        <OptionsDialog
          actions={actions}
          catalog={catalog}
          product={options}
          onCancel={() => setOptions(null)}
          onAdd={(item) => {
            setOptions(null);
            void add(item, options.name);
          }}
        />
      )}
      {weighing && (
        <QuantityDialog
          product={weighing}
          onCancel={() => setWeighing(null)}
          onAdd={(quantityMilli) => {
            setWeighing(null);
            void add({ productId: weighing.id, quantityMilli }, weighing.name);
          }}
        />
      )}
      {sheet === 'actions' && (
        <ActionsSheet
          actions={actions}
          title={title}
          ticket={ticket}
          tableNote={tableNote}
          onDevice={onDevice}
          onKitchenNote={() => setSheet('kitchen')}
          onTableNote={() => setSheet('table')}
          onClose={() => setSheet(null)}
        />
      )}
      {sheet === 'kitchen' && (
        <PhraseSheet
          title="Mutfağa not"
          hint={`${title}: mutfağa giden ürünlerle ilgili bir mesaj`}
          phrases={KITCHEN_NOTE_PHRASES}
          initial=""
          submitLabel="Mutfağa gönder"
          onSubmit={(text) => void kitchenNote(text)}
          onClose={() => setSheet(null)}
        />
      )}
      {sheet === 'table' && (
        <PhraseSheet
          title="Masa notu"
          hint={`${title}: personel için not (mutfağa gitmez)`}
          phrases={TABLE_NOTE_PHRASES}
          initial={tableNote ?? ''}
          submitLabel="Kaydet"
          onSubmit={(text) => void saveTableNote(text)}
          onDelete={tableNote ? () => void saveTableNote('') : undefined}
          onClose={() => setSheet(null)}
        />
      )}
    </section>
  );
}
