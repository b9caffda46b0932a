import { useState } from 'react';
import type { Actions } from '../../common/actions';
import { CustomerDialog } from '../CustomerDialog';
import { money } from '../../common/format';
import { useAccountForm, type FormKind } from './useAccountForm';

interface OpenItem {
  documentNo: string;
  date: string;
  amountMinor: number;
}

/** "Tahsilat" or "Ödeme": choose an account, type the amount (or take the whole balance) and book it. */
export function AccountForm({ actions, kind }: { actions: Actions; kind: FormKind }) {
  const form = useAccountForm(actions, kind);
  const [choosing, setChoosing] = useState(false);
  const collect = kind === 'collect';
  const read = form.read;
  const typed = form.digits === '' ? null : Number(form.digits);
  const whole = read ? (collect ? read.debtMinor : read.creditMinor) : 0;
  const amount = typed ?? whole;
  const items = (read?.account.openItems ?? []) as OpenItem[];
  return (
    <div className="c-account-form" role="form" aria-label={collect ? 'Tahsilat' : 'Ödeme'}>
      <div className="c-row">
        {!read && (
          <p>{collect ? 'Borcunu ödeyecek cariyi seçin.' : 'Kasadan para ödenecek cariyi seçin (tedarikçi, personel avansı dışındaki ödemeler).'}</p>
        )}
        <button type="button" onClick={() => setChoosing(true)}>
          {read ? 'Başka cari seç' : 'Cari seç'}
        </button>
      </div>
      {read && (
        <>
          <div className="c-account-card">
            <strong>{String(read.account.title)}</strong>
            <span>
              {String(read.account.code ?? '')}
              {read.account.taxNumber ? ` · VKN ${String(read.account.taxNumber)}` : ''}
            </span>
            <span data-testid="account-balance">{read.balanceText}</span>
          </div>
          <label className="c-field">
            Tutar
            <input inputMode="numeric" value={form.digits} placeholder={money(whole)} onChange={(event) => form.setDigits(event.target.value)} />
          </label>
          <p className="c-hint-plain">
            Tuşlar kuruş girer (12550 = 125,50 ₺).{collect ? ' Boş bırakılırsa borcun tamamı alınır.' : ''}
            {typed === null && whole > 0 ? ` ${collect ? 'borcun tamamı' : 'alacağının tamamı'}: ${money(whole)}` : ''}
          </p>
          {collect ? (
            <div className="c-row" role="radiogroup" aria-label="Tahsilat şekli">
              {(
                [
                  ['CASH', 'Nakit', 'Çekmeceye'],
                  ['CARD', 'Kredi kartı', "Yazarkasa POS'unda"],
                ] as const
              ).map(([value, label, where]) => (
                <button
                  key={value}
                  type="button"
                  role="radio"
                  aria-checked={form.method === value}
                  className={form.method === value ? 'c-chip c-chip-on' : 'c-chip'}
                  onClick={() => form.setMethod(value)}
                >
                  {label} · {where}
                </button>
              ))}
            </div>
          ) : (
            <p>Nakit, kasa çekmecesinden. Ödeme belgesi finansa düşer ve bugün içinde geri alınabilir.</p>
          )}
          <label className="c-field">
            Not
            <input value={form.note} maxLength={200} onChange={(event) => form.setNote(event.target.value)} />
          </label>
          {collect && items.length > 0 && (
            <div>
              <h3>Açık borçlar</h3>
              <ul className="c-account-items">
                {items.map((item) => (
                  <li key={item.documentNo}>
                    <span>{item.date}</span>
                    <span>{item.documentNo}</span>
                    <span className="c-money">{money(item.amountMinor)}</span>
                  </li>
                ))}
              </ul>
            </div>
          )}
          {form.error && (
            <p className="c-account-error" role="alert">
              {form.error}
            </p>
          )}
          <button type="button" className="c-primary" disabled={form.busy || !form.formId} onClick={() => void form.submit()}>
            {form.busy ? 'İşleniyor…' : `${money(amount)} ${collect ? 'tahsil et' : 'öde'}`}
          </button>
        </>
      )}
      {choosing && (
        <CustomerDialog
          actions={actions}
          title={collect ? 'Tahsilat: cari seç' : 'Ödeme: cari seç'}
          accountsOnly
          onPickAccount={(account) => {
            setChoosing(false);
            void form.choose(account);
          }}
          onCancel={() => setChoosing(false)}
        />
      )}
    </div>
  );
}
