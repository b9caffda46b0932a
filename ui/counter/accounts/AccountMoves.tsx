import { useCallback, useEffect, useState } from 'react';
import type { Actions } from '../../common/actions';
import { Dialog } from '../../common/Dialog';
import { clockText, headerDate, money } from '../../common/format';

interface Move {
  id: string;
  kind: 'COLLECTION' | 'PAYMENT';
  accountTitle: string;
  documentNo: string;
  at: string;
  method: 'CASH' | 'CARD';
  amountMinor: number;
  description: string;
  reversible: boolean;
  cancelledAt: string | null;
  cancelReason: string | null;
}

const REASONS = ['Yanlış tutar', 'Yanlış cari', 'Müşteri vazgeçti', 'Mükerrer kayıt'];

/** "Son işlemler": collections and payments made at counters, and reversing one of today's. */
export function AccountMoves({ actions }: { actions: Actions }) {
  const [moves, setMoves] = useState<Move[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [reversing, setReversing] = useState<Move | null>(null);
  const [busy, setBusy] = useState(false);

  const load = useCallback(async () => {
    const read = await actions.read('accounts.moves');
    if (read.ok) setMoves(read.moves as unknown as Move[]); // the hub's records as they are
    else setError(read.message);
  }, [actions]);
  useEffect(() => void load(), [load]);

  const reverse = async (move: Move, reason: string) => {
    setBusy(true);
    const done = await actions.quiet('accounts.reverse', { documentId: move.id, reason });
    setBusy(false);
    setReversing(null);
    if (done.ok) actions.notify('ok', done.message);
    else setError(done.message);
    await load();
  };

  if (error && !moves) return <p role="alert">{error}</p>;
  if (!moves) return <p>Yükleniyor…</p>;
  if (moves.length === 0) return <p>Kasada yapılmış cari tahsilat ya da ödeme yok.</p>;
  return (
    <>
      {error && (
        <p className="c-account-error" role="alert">
          {error}
        </p>
      )}
      <ul className="c-account-moves" aria-label="Son işlemler">
        {moves.map((move) => (
          <li key={move.id} data-document={move.documentNo}>
            <span className="c-account-tag">{move.kind === 'COLLECTION' ? 'Tahsilat' : 'Ödeme'}</span>
            <span className="c-account-move-text">
              {move.accountTitle} · {move.documentNo} · {headerDate(new Date(move.at))} {clockText(new Date(move.at))} ·{' '}
              {move.method === 'CARD' ? 'Kart' : 'Nakit'}
              {move.cancelledAt ? ` · geri alındı: ${move.cancelReason ?? ''}` : ''}
            </span>
            <span className="c-money">
              {move.kind === 'COLLECTION' ? '+' : '−'}
              {money(move.amountMinor)}
            </span>
            {move.reversible && (
              <button type="button" disabled={busy} onClick={() => setReversing(move)}>
                Geri al
              </button>
            )}
          </li>
        ))}
      </ul>
      {reversing && (
        <Dialog
          label="Geri al"
          title={`${reversing.documentNo} geri al`}
          onDismiss={busy ? undefined : () => setReversing(null)}
          actions={
            <button type="button" disabled={busy} onClick={() => setReversing(null)}>
              Vazgeç
            </button>
          }
        >
          <p>
            Neden geri alınıyor?
            {reversing.description.includes('fiş') ? ' Yazarkasanın belgesi cihazda kalır; gerekiyorsa cihazdan iptal edin.' : ''}
          </p>
          <div className="c-row">
            {REASONS.map((reason) => (
              <button key={reason} type="button" className="c-chip" disabled={busy} onClick={() => void reverse(reversing, reason)}>
                {reason}
              </button>
            ))}
          </div>
        </Dialog>
      )}
    </>
  );
}
