import { useCallback, useEffect, useRef, useState } from 'react';
import type { LoyaltyBalance as Loyalty, ParamsOf, PaymentOptions, TenderPlan as Plan } from '../common/api.gen';
import type { Actions } from '../common/actions';
import { PAYMENT_LABELS } from './checkLabels';
import { paramsOf } from '../common/counterApi';
import { CustomerDialog } from './CustomerDialog';
import { voucherText } from './vouchers';
import type { LastSale } from './EmptyTicket';
import { elapsedText, money } from '../common/format';
import { PayKeypad } from './PayKeypad';
import { PayLines } from './PayLines';
import { FirmDialog, QuestionDialog, type Question } from './PayPrompts';
import { TenderList } from './TenderList';
import {
  accountAmount,
  guidance,
  liveTenders,
  markRefused,
  personTenders,
  tenderFor,
  typedMinor,
  withMethod,
  withReceived,
  type PaymentType,
  type SplitMode,
  type Tender,
} from './tenders';
import type { Ticket } from './ticketTypes';
import { useAccountCharge } from './useAccountCharge';
import type { CounterConfig } from './useCounterData';
import { useRegisterLink } from './useRegisterLink';


const METHODS: { type: PaymentType; sub: string }[] = [
  { type: 'CASH', sub: 'Para üstü hesaplanır' },
  { type: 'CARD', sub: 'Yazar kasa POS' },
  { type: 'MEAL_CARD', sub: 'Multinet · Pluxee · Edenred · Setcard' },
  { type: 'ON_ACCOUNT', sub: 'Cari seçip borcuna yazılır' },
];
/** Tenders read by a card terminal: not offered where no register takes cards. */
const CARD_TYPES = ['CARD', 'MEAL_CARD'];
const SPLIT_WITH_DISCOUNT = 'İndirimli satır bölünemez; indirimi kaldırıp yeniden deneyin.';

/** Takes the payment of the current check: all of it, some lines, or shared among persons. */
export function PaymentView({
  actions,
  ticket,
  config,
  onPaid,
  onClose,
}: {
  actions: Actions;
  ticket: Ticket;
  config: CounterConfig;
  /** A payment closed the check: its number and the change to hand back. */
  onPaid: (sale: LastSale) => void;
  onClose: () => void;
}) {
  const { check } = ticket;
  const delivery = check.serviceType === 'DELIVERY';
  const [mode, setMode] = useState<SplitMode>('ALL');
  const [selected, setSelected] = useState<string[]>([]);
  const [persons, setPersons] = useState(2);
  const [tenders, setTenders] = useState<Tender[]>([]);
  const [typed, setTyped] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState<number | null>(null); // seconds elapsed while busy
  const [plan, setPlan] = useState<Plan | null>(null);
  const [inFlight, setInFlight] = useState(false);
  const [loyalty, setLoyalty] = useState<Loyalty | null>(null);
  const [voucherCode, setVoucherCode] = useState('');
  const [redeeming, setRedeeming] = useState(false);
  const [options, setOptions] = useState<PaymentOptions>({ mealCardFirms: [], cardsAccepted: false, tsmMode: 'OFF', onDevice: false });
  const [choosingFirm, setChoosingFirm] = useState<Tender | null>(null);
  const [question, setQuestion] = useState<Question | null>(null);
  const planGeneration = useRef(0);

  const lineIds = mode === 'ITEMS' ? selected : null;
  const live = liveTenders(tenders);
  const methods = METHODS.filter(
    (m) => config.payments?.[m.type] !== false && !(delivery && m.type === 'CARD') && (options.cardsAccepted || !CARD_TYPES.includes(m.type)),
  );
  // A person's share is never charged to an account: that needs the account chosen first.
  const personMethods = methods.filter((m) => m.type !== 'ON_ACCOUNT').map((m) => m.type);
  const checkAccountId = typeof check.customer?.accountId === 'string' ? check.customer.accountId : null;
  const checkCustomerName = typeof check.customer?.name === 'string' ? check.customer.name : null;
  const methodSub = (m: { type: string; sub: string }) =>
    m.type === 'ON_ACCOUNT' && checkAccountId && checkCustomerName ? `${checkCustomerName} borcuna` : m.sub;

  const readOptions = useCallback(async () => {
    const answer = await actions.read('counter.paymentOptions');
    if (answer.ok) setOptions(answer);
  }, [actions]);
  useEffect(() => {
    void readOptions();
  }, [readOptions]);

  const liveKey = JSON.stringify(live);
  useEffect(() => {
    const generation = ++planGeneration.current;
    void actions.read('counter.tenders', { lineIds, tenders: JSON.parse(liveKey) as Tender[], persons }).then((answer) => {
      if (generation !== planGeneration.current) return;
      if (answer.ok) setPlan(answer);
      else setError(answer.message);
    });
  }, [actions, JSON.stringify(lineIds), liveKey, persons, ticket]);

  const checkInFlight = useCallback(async () => {
    const open = await actions.read('session.openPayments');
    const any = open.ok && open.payments.length > 0;
    setInFlight(any);
    return any;
  }, [actions]);

  const hasPhone = typeof check.customer?.phone === 'string' && check.customer.phone !== '';
  useEffect(() => {
    if (!hasPhone) {
      setLoyalty(null);
      return;
    }
    void actions.read('counter.loyalty').then((answer) => setLoyalty(answer.ok ? answer : null));
  }, [actions, hasPhone, check.customer?.customerId, check.totals.dueMinor]);

  const redeem = async <M extends 'counter.redeemPoints' | 'counter.redeemVoucher'>(method: M, params: ParamsOf<M>, text: (discountMinor: number) => string) => {
    setRedeeming(true);
    setError('');
    const answer = await actions.quiet(method, ...paramsOf<M>(params));
    setRedeeming(false);
    if (!answer.ok) {
      setError(answer.message);
      return false;
    }
    actions.notify('ok', text(answer.discountMinor));
    return true;
  };

  const useVoucher = async () => {
    if (await redeem('counter.redeemVoucher', { code: voucherCode.trim() }, (off) => `Hediye çeki kullanıldı · −${money(off)}`)) setVoucherCode('');
  };

  const usePoints = (points: number) =>
    void redeem('counter.redeemPoints', { points }, (off) => `${points} puan kullanıldı · −${money(off)}`);

  // On opening: campaigns once, then a silent device query when payments are in flight.
  const opened = useRef(false);
  useEffect(() => {
    if (opened.current) return;
    opened.current = true;
    void (async () => {
      const campaigns = await actions.quiet('session.applyCampaigns');
      if (campaigns.ok && campaigns.discountMinor > 0) actions.notify('ok', `Kampanya indirimi uygulandı: −${money(campaigns.discountMinor)}`);
      if (await checkInFlight()) void settle(true);
    })();
  }, []);

  useEffect(() => {
    if (busy === null) return;
    const timer = setInterval(() => setBusy((s) => (s === null ? null : s + 1)), 1000);
    return () => clearInterval(timer);
  }, [busy !== null]);

  const sharePersons = async (count: number) => {
    const fresh = await actions.read('counter.tenders', { lineIds: null, tenders: [], persons: count });
    if (fresh.ok) setTenders(personTenders(fresh.shares));
  };

  const changeMode = async (next: SplitMode) => {
    setMode(next);
    setSelected([]);
    setError('');
    setTyped('');
    setTenders([]);
    if (next === 'PERSON') await sharePersons(persons);
  };

  const changePersons = async (next: number) => {
    const count = Math.min(20, Math.max(2, next));
    setPersons(count);
    await sharePersons(count);
  };

  const takeTender = (tender: Tender) => {
    setError('');
    setTenders((held) => [...held, tender]);
    setTyped('');
  };

  const remaining = plan?.remainingMinor ?? 0;
  const accountCharge = useAccountCharge({ actions, checkAccountId, checkCustomerName, fail: setError, ask: setQuestion, take: takeTender });
  const register = useRegisterLink(actions, { fail: setError, onChanged: readOptions, onClose });

  const addTender = (paymentType: PaymentType) => {
    if (!plan) return;
    if (paymentType === 'ON_ACCOUNT') {
      const amount = accountAmount(typedMinor(typed), remaining);
      return typeof amount === 'number' ? void accountCharge.charge(amount) : setError(amount.refused);
    }
    const tender = tenderFor(paymentType, typedMinor(typed), remaining);
    if (!tender) return;
    if ('refused' in tender) {
      setError(tender.refused);
      return;
    }
    if (paymentType === 'MEAL_CARD' && options.mealCardFirms.length > 0) setChoosingFirm(tender);
    else takeTender(tender);
  };

  const receivedFrom = (index: number) => {
    const next = withReceived(tenders[index], typedMinor(typed));
    if ('refused' in next) {
      setError(next.refused);
      return;
    }
    setError('');
    setTyped('');
    setTenders((held) => held.map((t, j) => (j === index ? next : t)));
  };

  const toggleLine = (lineId: string) =>
    setSelected((held) => (held.includes(lineId) ? held.filter((id) => id !== lineId) : [...held, lineId]));

  const splitOne = async (lineId: string) => {
    const answer = await actions.quiet('session.splitLine', { lineId, quantityMilli: 1000 });
    if (!answer.ok) {
      setError(answer.code === 'LINE_HAS_ADJUSTMENT' ? SPLIT_WITH_DISCOUNT : answer.message);
      return;
    }
    setSelected((held) => (held.includes(lineId) ? held.map((id) => (id === lineId ? answer.lineId : id)) : held));
  };

  const pay = async () => {
    setBusy(0);
    setError('');
    const answer = await actions.quiet('session.pay', { tenders: live, ...(lineIds ? { lineIds } : {}) });
    setBusy(null);
    if (!answer.ok) {
      // The refused tenders stay marked; the view waits for another in their place.
      setError(answer.message);
      setTenders(markRefused);
      await checkInFlight();
      return;
    }
    if (live.some((t) => t.paymentType === 'CASH')) void actions.read('counter.openDrawer');
    const change = answer.changeMinor ?? 0;
    const changeText = change > 0 ? ` · para üstü ${money(change)}` : '';
    if (answer.closed) {
      const displayNumber = answer.displayNumber ?? check.displayNumber;
      const issued = answer.vouchersIssued ?? [];
      const vouchers = issued.map(voucherText);
      onPaid({ displayNumber, changeMinor: change, vouchers });
      actions.notify('ok', `#${displayNumber} ödendi${changeText}${issued.length > 0 ? ` · Hediye çeki: ${issued.map((v) => v.code).join(', ')}` : ''}`);
      onClose();
      if (issued.length > 0) {
        const printed = await actions.read('counter.printVouchers', { checkId: check.id });
        if (!printed.ok) actions.notify('bad', printed.message);
      }
      if (config.printing?.autoPrintCheck) {
        const printed = await actions.read('counter.printCheck', { checkId: check.id, automatic: true });
        if (!printed.ok) actions.notify('bad', printed.message);
      }
      return;
    }
    actions.notify('ok', `Fiş kesildi${changeText}. Kalan ${money(answer.check?.totals.dueMinor ?? 0)}`);
    setTenders([]);
    setSelected([]);
  };

  async function settle(silent: boolean) {
    setBusy(0);
    const answer = await actions.quiet('session.settle');
    setBusy(null);
    setTenders([]);
    const stillOpen = await checkInFlight();
    if (!answer.ok) {
      if (!silent) setError(answer.message);
      return;
    }
    if (answer.closed) {
      actions.notify('ok', `#${check.displayNumber} yazarkasada ödendi`);
      onClose();
    } else if (answer.state === 'PAID') {
      actions.notify('ok', `Fiş cihazda kesilmiş. Kalan ${money(answer.check?.totals.dueMinor ?? ticket.check.totals.dueMinor)}`);
    } else if (answer.state === 'FAILED') {
      actions.notify('ok', 'Cihazda bu ödemeye ait fiş yok; yeniden ödeme alabilirsiniz.');
    } else if (answer.state === 'UNKNOWN' && stillOpen && !silent) {
      setError('Cihaz hâlâ sonuç vermiyor: fiş cihazda açıksa bitirin ya da iptal edin, sonra yeniden sorgulayın.');
    }
  }

  const dropPayments = async () => {
    const guard = await actions.quiet('staff.guard', { permission: 'sale.void_check' });
    if (!guard.ok) {
      setError(guard.message);
      return;
    }
    const answer = await actions.quiet('session.dropOpenPayments');
    if (!answer.ok) {
      setError(answer.message);
      return;
    }
    await checkInFlight();
    actions.notify('ok', 'Yarım kalan ödeme silindi; yeniden ödeme alabilirsiniz.');
  };

  const payable = plan?.payableMinor ?? 0;
  const canPay = busy === null && !inFlight && payable > 0 && live.length > 0 && remaining === 0;
  const tsmOn = options.tsmMode !== 'OFF';
  const collectInstead = tsmOn && options.onDevice && live.length === 0 && !inFlight;
  const firmName = (code: string | undefined) => options.mealCardFirms.find((firm) => firm.code === code)?.name ?? code;

  return (
    <div className="c-pay-view" aria-label="Ödeme">
      <section className="c-pay-left">
        <PayLines
          mode={mode}
          persons={persons}
          lines={ticket.lines}
          selected={selected}
          busy={busy !== null}
          onMode={(next) => void changeMode(next)}
          onPersons={(next) => void changePersons(next)}
          onToggle={toggleLine}
          onSplit={(lineId) => void splitOne(lineId)}
        />
        <dl className="c-totals">
          <div>
            <dt>Adisyon</dt>
            <dd className="c-money">{money(plan?.totalMinor ?? check.totals.totalMinor)}</dd>
          </div>
          {(plan?.paidBeforeMinor ?? 0) > 0 && (
            <div>
              <dt>Daha önce ödenen</dt>
              <dd className="c-money">{money(plan?.paidBeforeMinor ?? 0)}</dd>
            </div>
          )}
          <div className="c-total-due">
            <dt>Bu fiş</dt>
            <dd data-testid="payable" className="c-money">
              {money(payable)}
            </dd>
          </div>
        </dl>
        {loyalty?.known && (
          <p className="c-muted" data-testid="loyalty">
            {loyalty.customerName} · {loyalty.points} puan ({money(loyalty.balanceMinor ?? 0)})
          </p>
        )}
        {mode === 'ALL' && tenders.length === 0 && (
          <div className="c-redeem">
            {loyalty?.known && (loyalty.redeemablePoints ?? 0) > 0 && (
              <button type="button" disabled={busy !== null || redeeming} onClick={() => usePoints(loyalty.redeemablePoints ?? 0)}>
                {loyalty.redeemablePoints} puan kullan (−{money(loyalty.redeemableMinor ?? 0)})
              </button>
            )}
            <input
              aria-label="Hediye çeki kodu"
              placeholder="Hediye çeki kodu (HC-…)"
              value={voucherCode}
              onChange={(event) => setVoucherCode(event.target.value.toUpperCase())}
            />
            <button type="button" disabled={busy !== null || redeeming || voucherCode.trim().length < 4} onClick={() => void useVoucher()}>
              Çeki kullan
            </button>
          </div>
        )}
      </section>

      <section className="c-pay-middle">
        <PayKeypad typed={typed} remaining={remaining} onTyped={setTyped} />
        {mode !== 'PERSON' && (
          <div className="c-methods">
            {methods.map((m) => (
              <button key={m.type} type="button" className="c-method" disabled={busy !== null || remaining <= 0} onClick={() => addTender(m.type)}>
                <b>{PAYMENT_LABELS[m.type]}</b>
                <small>{methodSub(m)}</small>
              </button>
            ))}
          </div>
        )}
        {!options.cardsAccepted && <p className="c-muted">Bu kasada kart okuyan yazarkasa yok; nakit alın.</p>}
        <p className="c-muted">
          {mode === 'PERSON'
            ? 'Nakit veren kişinin verdiği tutarı girip "Alınan"a dokunun; para üstü kişi başına gösterilir.'
            : 'Tutarı girip ödeme tipine dokunun; boş bırakılırsa kalan tutar alınır. Tuşlar kuruş girer (12550 = 125,50 ₺).'}
        </p>
        {delivery && (
          <p className="c-muted">
            Paket serviste banka kartı dükkânda çekilmez: kart için adisyonu yazarkasaya gönderin ya da paket ekranında kuryenin cihazına yollayın.
          </p>
        )}
      </section>

      <section className="c-pay-right">
        <h3>Bu fişin ödemeleri</h3>
        <div className="c-tender-scroll">
          {tenders.length === 0 && <p className="c-muted">Henüz ödeme eklenmedi.</p>}
          <TenderList
            mode={mode}
            tenders={tenders}
            changes={plan?.changes ?? []}
            personMethods={personMethods}
            busy={busy !== null}
            canReceive={typed !== ''}
            firmName={firmName}
            onMethod={(index, type) => setTenders((held) => held.map((t, j) => (j === index ? withMethod(t, type) : t)))}
            onReceived={receivedFrom}
            onRemove={(index) => setTenders((held) => held.filter((_, j) => j !== index))}
          />
        </div>
        <dl className="c-totals">
          <div>
            <dt>Kalan</dt>
            <dd data-testid="remaining" className="c-money">
              {money(Math.max(0, remaining))}
            </dd>
          </div>
          {(plan?.changeMinor ?? 0) > 0 && (
            <div className="c-change">
              <dt>Para üstü</dt>
              <dd data-testid="change" className="c-money">
                {money(plan?.changeMinor ?? 0)}
              </dd>
            </div>
          )}
        </dl>
        {inFlight && (
          <div className="c-alert" role="alert">
            <p>Yazarkasadan sonuç gelmedi ({money(plan?.inFlightMinor ?? 0)})</p>
            <p>Fiş cihazda açıksa orada bitirin (kalanı nakit/kart alın) ya da iptal edin, sonra sorgulayın.</p>
            <div className="c-row">
              <button type="button" disabled={busy !== null} onClick={() => void settle(false)}>
                Cihazdan sorgula
              </button>
              <button
                type="button"
                disabled={busy !== null}
                onClick={() =>
                  setQuestion({
                    label: 'Ödemeyi sil',
                    text: 'Yazarkasada bu ödemeye ait fiş olmadığını kontrol ettiniz mi? Ödeme alınmamış sayılacak.',
                    yes: 'Evet, sil',
                    onYes: () => void dropPayments(),
                  })
                }
              >
                Cihazda fiş yok, ödemeyi sil
              </button>
            </div>
          </div>
        )}
        {error && (
          <div className="c-alert" role="alert">
            {error}
          </div>
        )}
        {busy === null && !inFlight && !collectInstead && <p className="c-guide">{guidance({ payable, tenders: live.length, remaining, mode }, money)}</p>}
        {collectInstead ? (
          <>
            <button type="button" className="c-primary c-pay" disabled={register.busy !== null || busy !== null} onClick={() => void register.collect()}>
              {register.busy === 'collect' ? 'Yazarkasaya soruluyor…' : `Yazarkasadaki ödemeyi al · ${money(check.totals.dueMinor)}`}
            </button>
            <p className="c-hint">
              Adisyon yazarkasaya gönderildi. Ödeme cihazda alındıysa bu düğme onu adisyona işler ve kapatır. Burada ödeme almak için ortadan Nakit ya da Kart seçin.
            </p>
          </>
        ) : (
          <button type="button" className="c-primary c-pay" disabled={!canPay} onClick={() => void pay()}>
            {busy === null ? (
              <>
                Ödemeyi al · <span className="c-money">{money(payable)}</span>
              </>
            ) : (
              `Yazar kasa işliyor…${busy >= 5 ? ` ${elapsedText(busy)}` : ''}`
            )}
          </button>
        )}
        {tsmOn && (
          <div className="c-row">
            {!collectInstead && live.length === 0 && (
              <button type="button" disabled={register.busy !== null || busy !== null} onClick={() => void register.collect()}>
                {register.busy === 'collect' ? 'Yazarkasaya soruluyor…' : 'Cihazda ödendiyse yazarkasadan al'}
              </button>
            )}
            <button type="button" disabled={register.busy !== null || busy !== null} onClick={() => void register.send()}>
              {register.busy === 'send' ? 'Gönderiliyor…' : 'Yazarkasaya gönder'}
            </button>
          </div>
        )}
        {busy !== null && busy >= 10 && (
          <p className="c-hint">
            Ödemeyi yazarkasada tamamlayın (kart, onay). Cevap gelmezse 90 saniyede bırakılır ve sonuç cihazdan sorulur.
          </p>
        )}
        <p className="c-muted">Mali fiş yazar kasadan basılır. Kalan ürünler adisyonda açık kalır.</p>
        <button type="button" disabled={busy !== null} onClick={onClose}>
          Adisyona dön
        </button>
      </section>
      {question && <QuestionDialog question={question} onClose={() => setQuestion(null)} />}
      {choosingFirm && (
        <FirmDialog
          firms={options.mealCardFirms}
          onChoose={(code) => {
            takeTender(code ? { ...choosingFirm, provider: code } : choosingFirm);
            setChoosingFirm(null);
          }}
          onClose={() => setChoosingFirm(null)}
        />
      )}
      {accountCharge.choosing !== null && (
        <CustomerDialog actions={actions} title="Veresiye: cari seç" accountsOnly onPickAccount={accountCharge.chosen} onCancel={accountCharge.cancel} />
      )}
    </div>
  );
}
