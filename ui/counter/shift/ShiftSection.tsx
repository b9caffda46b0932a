import type { ShiftView } from '../../common/api.gen';
import type { Actions } from '../../common/actions';
import { clockText, money } from '../../common/format';
import { CashCount } from './CashCount';
import { MovementForm } from './MovementForm';
import { useShift } from './useShift';
import './shift.css';

/** "Vardiya": open the cash shift with a counted float, move cash in and out, close it with a blind count. */
export function ShiftSection({ actions }: { actions: Actions }) {
  const shift = useShift(actions);
  const { state } = shift;
  return (
    <section className="c-shift" aria-label="Vardiya">
      <header>
        <h2>Vardiya</h2>
        <p>
          Z raporu (gün sonu), X raporu, mali hafıza ve satış raporu: üstte <strong>Raporlar</strong>.
        </p>
      </header>
      {state.error && (
        <p className="c-shift-error" role="alert">
          {state.error}
        </p>
      )}
      {state.loading ? <p>Yükleniyor…</p> : state.mode === 'overview' ? <Overview shift={shift} /> : <Counting actions={actions} shift={shift} />}
    </section>
  );
}

type Shift = ReturnType<typeof useShift>;

function Overview({ shift }: { shift: Shift }) {
  const { state } = shift;
  const open = state.shift;
  return (
    <>
      {state.closed && <ClosedCard closed={state.closed} />}
      {open ? (
        <div className="c-shift-open">
          <p>
            {clockText(new Date(open.openedAt))} itibarıyla açık · açılış nakdi <span className="c-money">{money(open.openingFloatMinor)}</span>
          </p>
          <ul className="c-shift-moves" aria-label="Kasa hareketleri">
            {open.movements.map((move) => (
              <li key={move.id}>
                <span>
                  {clockText(new Date(move.at))} · {move.kind === 'PAY_IN' ? 'Kasa girişi' : 'Kasa çıkışı'} · {move.reason}
                </span>
                <span className="c-money">
                  {move.kind === 'PAY_IN' ? '+' : '−'}
                  {money(move.amountMinor)}
                </span>
              </li>
            ))}
          </ul>
          <MovementForm busy={state.busy} onSave={shift.move} />
          <div className="c-row">
            <button type="button" className="c-primary" disabled={state.busy} onClick={() => shift.count('closing')}>
              Vardiyayı kapat
            </button>
          </div>
        </div>
      ) : (
        <div className="c-shift-none">
          <p>Bu kasada açık vardiya yok. Nakit satışlar vardiya açıkken kasanın beklenen nakdine yazılır.</p>
          <button type="button" className="c-primary" disabled={state.busy} onClick={() => shift.count('opening')}>
            Vardiya aç
          </button>
        </div>
      )}
    </>
  );
}

function Counting({ actions, shift }: { actions: Actions; shift: Shift }) {
  const { state } = shift;
  const closing = state.mode === 'closing';
  return (
    <div className="c-shift-count">
      <h3>
        {closing ? 'Kasadaki nakdi sayın' : 'Kasadaki açılış nakdini sayın'}
        {closing && <span className="c-badge-blind">Kör sayım</span>}
      </h3>
      <CashCount actions={actions} counts={state.counts} onPiece={shift.piece} />
      <p className="c-hint">
        {closing ? 'Kör sayım: beklenen tutar ve fark kapanıştan sonra görünür.' : 'Çekmecedeki bozuk ve kağıt para vardiyanın açılış tutarı olur.'}
      </p>
      <div className="c-row">
        <button type="button" disabled={state.busy} onClick={() => shift.count('overview')}>
          Vazgeç
        </button>
        <button type="button" className="c-primary" disabled={state.busy} onClick={() => void (closing ? shift.close() : shift.open())}>
          {closing ? 'Vardiyayı kapat' : 'Vardiyayı aç'}
        </button>
      </div>
    </div>
  );
}

function ClosedCard({ closed }: { closed: ShiftView }) {
  const difference = closed.differenceMinor ?? 0;
  return (
    <div className="c-shift-closed" role="region" aria-label="Vardiya kapandı">
      <h3>Vardiya kapandı</h3>
      <dl>
        <dt>Beklenen nakit</dt>
        <dd className="c-money">{money(closed.expectedMinor ?? 0)}</dd>
        <dt>Sayılan</dt>
        <dd className="c-money">{money(closed.countedMinor ?? 0)}</dd>
        <dt>Fark</dt>
        <dd className="c-money" data-testid="shift-difference">
          {difference === 0 ? 'Tutuyor' : `${difference > 0 ? '+' : ''}${money(difference)}`}
        </dd>
      </dl>
    </div>
  );
}
