import { useCallback, useEffect, useRef, useState } from 'react';
import type { Actions } from './actions';
import { PAYMENT_LABELS } from './checkLabels';
import { CustomerDialog } from './CustomerDialog';
import type { Account } from './customers';
import { elapsedText, money, moneyShort, quantityText } from './format';
import { accountAmount, guidance, personTenders, pressKey, tenderFor, typedMinor, type SplitMode, type Tender } from './tenders';
import type { Ticket } from './ticketTypes';
import type { CounterConfig } from './useCounterData';
import type { LoyaltyBalance, ParamsOf, PaymentOptions, TenderPlan, TenderRequest } from '../common/api.gen';
import { paramsOf, type Answer } from './counterApi';

/** What the core works out for the tenders on the table now. */
type Plan = TenderPlan;

/** The check's customer's points as the core read them from the hub. */
type Loyalty = LoyaltyBalance;

/** A question the cashier answers before the view goes on. */
interface Question {
  text: string;
  onYes: () => void;
}

const MODES: { id: SplitMode; label: string }[] = [
  { id: 'ALL', label: 'Tamamı' },
  { id: 'ITEMS', label: 'Ürüne göre' },
  { id: 'PERSON', label: 'Kişi başı' },
];
const METHODS: { type: string; sub: string }[] = [
  { type: 'CASH', sub: 'Para üstü hesaplanır' },
  { type: 'CARD', sub: 'Yazar kasa POS' },
  { type: 'MEAL_CARD', sub: 'Multinet · Pluxee · Edenred · Setcard' },
  { type: 'ON_ACCOUNT', sub: 'Cari seçip borcuna yazılır' },
];
const QUICK = [20000, 50000, 100000, 200000];
const KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '00', '0', 'Sil'];
const SPLIT_WITH_DISCOUNT = 'İndirimli satır bölünemez; indirimi kaldırıp yeniden deneyin.';

/** Takes the payment of the current check: all of it, some lines, or shared among persons. */
export function PaymentView({
  actions,
  ticket,
  config,
  onClose,
}: {
  actions: Actions;
  ticket: Ticket;
  config: CounterConfig;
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
  const [confirmDrop, setConfirmDrop] = useState(false);
  const [loyalty, setLoyalty] = useState<Loyalty | null>(null);
  const [voucherCode, setVoucherCode] = useState('');
  const [redeeming, setRedeeming] = useState(false);
  const [options, setOptions] = useState<PaymentOptions>({ mealCardFirms: [], tsmMode: 'OFF', onDevice: false });
  const [choosingFirm, setChoosingFirm] = useState<Tender | null>(null);
  const [choosingAccount, setChoosingAccount] = useState<number | null>(null); // the amount to charge
  const [question, setQuestion] = useState<Question | null>(null);
  const [tsmBusy, setTsmBusy] = useState<'send' | 'collect' | null>(null);
  const planGeneration = useRef(0);

  const lineIds = mode === 'ITEMS' ? selected : null;
  const methods = METHODS.filter((m) => config.payments?.[m.type] !== false && !(delivery && m.type === 'CARD'));
  // A person's share is never charged to an account: that needs the account chosen first.
  const personMethods = methods.filter((m) => m.type !== 'ON_ACCOUNT');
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

  const readPlan = useCallback(
    async (withTenders: Tender[], withPersons: number) => {
      const generation = ++planGeneration.current;
      const answer = await actions.read('counter.tenders', { lineIds, tenders: withTenders, persons: withPersons });
      if (generation !== planGeneration.current) return null;
      if (answer.ok) setPlan(answer);
      else setError(answer.message);
      return answer.ok ? answer : null;
    },
    [actions, lineIds],
  );

  useEffect(() => {
    void readPlan(tenders, persons);
  }, [readPlan, tenders, persons, ticket]);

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

  const redeem = async <M extends 'counter.redeemVoucher' | 'counter.redeemPoints'>(method: M, params: ParamsOf<M>, text: (discountMinor: number) => string) => {
    setRedeeming(true);
    setError('');
    const answer: Answer<'counter.redeemVoucher'> = await actions.quiet(method, ...paramsOf<M>(params));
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

  const changeMode = async (next: SplitMode) => {
    setMode(next);
    setSelected([]);
    setError('');
    setTyped('');
    if (next !== 'PERSON') {
      setTenders([]);
      return;
    }
    setTenders([]);
    const fresh = await actions.read('counter.tenders', { lineIds: null, tenders: [], persons });
    if (fresh.ok) setTenders(personTenders(fresh.shares, delivery));
  };

  const changePersons = async (next: number) => {
    const count = Math.min(20, Math.max(2, next));
    setPersons(count);
    const fresh = await actions.read('counter.tenders', { lineIds: null, tenders: [], persons: count });
    if (fresh.ok) setTenders(personTenders(fresh.shares, delivery));
  };

  const takeTender = (tender: Tender) => {
    setError('');
    setTenders((held) => [...held, tender]);
    setTyped('');
  };

  const addTender = (paymentType: string) => {
    if (!plan) return;
    if (paymentType === 'ON_ACCOUNT') return void chargeAccount();
    const tender = tenderFor(paymentType, typedMinor(typed), plan.remainingMinor);
    if (!tender) return;
    if ('refused' in tender) {
      setError(tender.refused);
      return;
    }
    if (paymentType === 'MEAL_CARD' && options.mealCardFirms.length > 0) setChoosingFirm(tender);
    else takeTender(tender);
  };

  // A charge to the check's account, else to one the cashier chooses; the risk limit decides.
  const chargeAccount = async () => {
    const amount = accountAmount(typedMinor(typed), plan?.remainingMinor ?? 0);
    if (typeof amount !== 'number') {
      setError(amount.refused);
      return;
    }
    if (checkAccountId) await weighCharge(checkAccountId, amount);
    else setChoosingAccount(amount);
  };

  const accountChosen = (account: Account, amount: number) => {
    setChoosingAccount(null);
    const attachAndCharge = async () => {
      if (account.id !== checkAccountId) {
        const attached = await actions.quiet('session.account', { account });
        if (!attached.ok) {
          setError(attached.message);
          return;
        }
      }
      await weighCharge(account.id, amount);
    };
    if (checkCustomerName && account.id !== checkAccountId)
      setQuestion({
        text: `Adisyonun müşterisi ${checkCustomerName}. Müşteri ${account.title} (cari) olarak değiştirilsin mi? Fatura bu cari adına kesilir.`,
        onYes: () => void attachAndCharge(),
      });
    else void attachAndCharge();
  };

  const weighCharge = async (accountId: string, amount: number) => {
    const answer = await actions.read('counter.accountCharge', { accountId, amountMinor: amount });
    if (!answer.ok) {
      setError(answer.message);
      return;
    }
    const { risk, overMinor } = answer;
    const account = answer.account as unknown as Account; // the hub's record, passed on as it is
    const tender: Tender = { paymentType: 'ON_ACCOUNT', amountMinor: amount, accountId: account.id, accountTitle: account.title };
    const limit = money(account.riskLimitMinor ?? 0);
    if (risk === 'BLOCK') setError(`${account.title}: risk limiti (${limit}) ${money(overMinor)} aşılıyor; veresiye yazılamaz.`);
    else if (risk === 'WARN')
      setQuestion({ text: `${account.title}: risk limiti (${limit}) ${money(overMinor)} aşılıyor. Yine de cariye yazılsın mı?`, onYes: () => takeTender(tender) });
    else takeTender(tender);
  };

  const sendToRegister = async () => {
    setTsmBusy('send');
    setError('');
    const answer = await actions.quiet('counter.tsmSend');
    setTsmBusy(null);
    if (!answer.ok) {
      setError(answer.message);
      return;
    }
    const warnings = Array.isArray(answer.data) ? answer.data.map((w) => (typeof w === 'string' ? w : String((w as { message?: string }).message ?? ''))) : [];
    actions.notify(
      'ok',
      `${answer.name ?? ''} yazarkasaya gönderildi; ödeme yazarkasada alınacak.${warnings.length > 0 ? ` Bazı cihazlara gitmedi: ${warnings.join(' · ')}` : ''}`,
    );
    onClose();
  };

  const collectFromRegister = async () => {
    setTsmBusy('collect');
    setError('');
    const answer = await actions.quiet('counter.tsmCollect');
    setTsmBusy(null);
    await readOptions();
    if (!answer.ok) {
      setError(answer.message);
      return;
    }
    if (answer.closed) {
      actions.notify('ok', answer.message);
      onClose();
      return;
    }
    actions.notify('ok', `${answer.message}. Kalan ${money(answer.check?.totals.dueMinor ?? 0)}`);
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
    const answer = await actions.quiet('session.pay', { tenders: tenders as TenderRequest[], ...(lineIds ? { lineIds } : {}) });
    setBusy(null);
    if (!answer.ok) {
      setError(answer.message);
      await checkInFlight();
      return;
    }
    if (tenders.some((t) => t.paymentType === 'CASH')) void actions.read('counter.openDrawer');
    const change = answer.changeMinor ?? 0;
    const changeText = change > 0 ? ` · para üstü ${money(change)}` : '';
    if (answer.closed) {
      actions.notify('ok', `#${answer.displayNumber ?? check.displayNumber} ödendi${changeText}`);
      onClose();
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
    setConfirmDrop(false);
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

  const remaining = plan?.remainingMinor ?? 0;
  const payable = plan?.payableMinor ?? 0;
  const canPay = busy === null && !inFlight && payable > 0 && tenders.length > 0 && remaining === 0;
  const tsmOn = options.tsmMode !== 'OFF';
  const collectInstead = tsmOn && options.onDevice && tenders.length === 0 && !inFlight;
  const firmName = (code: string | undefined) => options.mealCardFirms.find((firm) => firm.code === code)?.name ?? code;
  const lines = ticket.lines;

  return (
    <div className="c-pay-view" aria-label="Ödeme">
      <section className="c-pay-left">
        <div className="c-row" role="tablist" aria-label="Ödeme şekli">
          {MODES.map((m) => (
            <button key={m.id} type="button" role="tab" aria-selected={mode === m.id} className={mode === m.id ? 'c-chip c-chip-on' : 'c-chip'} disabled={busy !== null} onClick={() => void changeMode(m.id)}>
              {m.label}
            </button>
          ))}
        </div>
        {mode === 'ITEMS' && <p className="c-muted">Ödenecek ürünleri seçin; her seçim ayrı mali fiş olur.</p>}
        {mode === 'PERSON' && (
          <div className="c-stepper" aria-label="Kişi sayısı">
            <button type="button" aria-label="Bir kişi az" disabled={persons <= 2} onClick={() => void changePersons(persons - 1)}>
              −
            </button>
            <output>{persons} kişi</output>
            <button type="button" aria-label="Bir kişi fazla" disabled={persons >= 20} onClick={() => void changePersons(persons + 1)}>
              +
            </button>
          </div>
        )}
        <ul className="c-pay-lines" aria-label="Ürünler">
          {lines.map((line) => (
            <li key={line.lineId} className={line.paid ? 'c-paid' : ''}>
              {mode === 'ITEMS' && !line.paid ? (
                <label className="c-check-label">
                  <input type="checkbox" checked={selected.includes(line.lineId)} onChange={() => toggleLine(line.lineId)} />
                  {quantityText(line.quantityMilli, line.weighed)} × {line.name}
                </label>
              ) : (
                <span>
                  {quantityText(line.quantityMilli, line.weighed)} × {line.name}
                </span>
              )}
              {line.paid && <span className="c-state">Ödendi</span>}
              <b>{money(line.totalMinor)}</b>
              {line.discountMinor > 0 && <small>−{money(line.discountMinor)}</small>}
              {mode === 'ITEMS' && !line.paid && !line.weighed && line.quantityMilli > 1000 && (
                <button type="button" onClick={() => void splitOne(line.lineId)}>
                  1 adet ayır
                </button>
              )}
            </li>
          ))}
        </ul>
        <dl className="c-totals">
          <div>
            <dt>Adisyon</dt>
            <dd>{money(plan?.totalMinor ?? check.totals.totalMinor)}</dd>
          </div>
          {(plan?.paidBeforeMinor ?? 0) > 0 && (
            <div>
              <dt>Daha önce ödenen</dt>
              <dd>{money(plan?.paidBeforeMinor ?? 0)}</dd>
            </div>
          )}
          <div className="c-total-due">
            <dt>Bu fiş</dt>
            <dd data-testid="payable">{money(payable)}</dd>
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
        <output className="c-typed" aria-label="Girilen tutar">
          {typed === '' ? '—' : money(typedMinor(typed))}
        </output>
        <div className="c-keypad">
          {KEYS.map((key) => (
            <button key={key} type="button" onClick={() => setTyped((held) => pressKey(held, key))}>
              {key}
            </button>
          ))}
        </div>
        <div className="c-row">
          <button type="button" onClick={() => setTyped(String(Math.max(0, remaining)))} disabled={remaining <= 0}>
            Tam tutar
          </button>
          {QUICK.map((amount) => (
            <button key={amount} type="button" onClick={() => setTyped(String(amount))}>
              {moneyShort(amount)}
            </button>
          ))}
        </div>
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
        <p className="c-muted">Tutarı girip ödeme tipine dokunun; boş bırakılırsa kalan tutar alınır. Tuşlar kuruş girer (12550 = 125,50 ₺).</p>
        {delivery && (
          <p className="c-muted">
            Paket serviste banka kartı dükkânda çekilmez: kart için adisyonu yazarkasaya gönderin ya da paket ekranında kuryenin cihazına yollayın.
          </p>
        )}
      </section>

      <section className="c-pay-right">
        <h3>Bu fişin ödemeleri</h3>
        {tenders.length === 0 && <p className="c-muted">Henüz ödeme eklenmedi.</p>}
        <ul className="c-tenders" aria-label="Bu fişin ödemeleri">
          {tenders.map((tender, i) => (
            <li key={i}>
              {mode === 'PERSON' ? (
                <label>
                  Kişi {i + 1} ·{' '}
                  <select
                    value={tender.paymentType}
                    onChange={(event) => {
                      const type = event.target.value;
                      setTenders((held) =>
                        held.map((t, j) => (j === i ? { paymentType: type, amountMinor: t.amountMinor, ...(type === 'CASH' ? { tenderedMinor: t.amountMinor } : {}) } : t)),
                      );
                    }}
                  >
                    {personMethods.map((m) => (
                      <option key={m.type} value={m.type}>
                        {PAYMENT_LABELS[m.type]}
                      </option>
                    ))}
                  </select>
                </label>
              ) : (
                <span>
                  {PAYMENT_LABELS[tender.paymentType] ?? tender.paymentType}
                  {tender.provider ? ` · ${firmName(tender.provider)}` : ''}
                  {tender.accountTitle ? ` · ${tender.accountTitle}` : ''}
                </span>
              )}
              {tender.tenderedMinor !== undefined && tender.tenderedMinor > tender.amountMinor && <span> · alınan {money(tender.tenderedMinor)}</span>}
              <b data-testid="tender-amount">{money(tender.amountMinor)}</b>
              {mode !== 'PERSON' && (
                <button type="button" disabled={busy !== null} onClick={() => setTenders((held) => held.filter((_, j) => j !== i))}>
                  Sil
                </button>
              )}
            </li>
          ))}
        </ul>
        <dl className="c-totals">
          <div>
            <dt>Kalan</dt>
            <dd data-testid="remaining">{money(Math.max(0, remaining))}</dd>
          </div>
          {(plan?.changeMinor ?? 0) > 0 && (
            <div className="c-change">
              <dt>Para üstü</dt>
              <dd data-testid="change">{money(plan?.changeMinor ?? 0)}</dd>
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
              <button type="button" disabled={busy !== null} onClick={() => setConfirmDrop(true)}>
                Cihazda fiş yok, ödemeyi sil
              </button>
            </div>
          </div>
        )}
        {confirmDrop && (
          <div className="c-confirm" role="alertdialog" aria-label="Ödemeyi sil">
            <p>Yazarkasada bu ödemeye ait fiş olmadığını kontrol ettiniz mi? Ödeme alınmamış sayılacak.</p>
            <button type="button" onClick={() => setConfirmDrop(false)}>
              Vazgeç
            </button>
            <button type="button" className="c-primary" onClick={() => void dropPayments()}>
              Evet, sil
            </button>
          </div>
        )}
        {question && (
          <div className="c-confirm" role="alertdialog" aria-label="Onay">
            <p>{question.text}</p>
            <button type="button" onClick={() => setQuestion(null)}>
              Vazgeç
            </button>
            <button
              type="button"
              className="c-primary"
              onClick={() => {
                const { onYes } = question;
                setQuestion(null);
                onYes();
              }}
            >
              Evet
            </button>
          </div>
        )}
        {choosingFirm && (
          <div className="c-confirm" role="alertdialog" aria-label="Yemek kartı firması">
            {options.mealCardFirms.map((firm) => (
              <button
                key={firm.code}
                type="button"
                onClick={() => {
                  takeTender({ ...choosingFirm, provider: firm.code });
                  setChoosingFirm(null);
                }}
              >
                {firm.name}
              </button>
            ))}
            <button
              type="button"
              onClick={() => {
                takeTender(choosingFirm);
                setChoosingFirm(null);
              }}
            >
              Cihazda seçilsin
            </button>
            <button type="button" onClick={() => setChoosingFirm(null)}>
              Vazgeç
            </button>
          </div>
        )}
        {choosingAccount !== null && (
          <CustomerDialog
            actions={actions}
            title="Veresiye: cari seç"
            accountsOnly
            onPickAccount={(account) => accountChosen(account, choosingAccount)}
            onCancel={() => setChoosingAccount(null)}
          />
        )}
        {error && (
          <div className="c-alert" role="alert">
            {error}
          </div>
        )}
        {busy === null && !inFlight && !collectInstead && <p className="c-guide">{guidance({ payable, tenders: tenders.length, remaining, mode }, money)}</p>}
        {collectInstead ? (
          <>
            <button type="button" className="c-primary c-pay" disabled={tsmBusy !== null || busy !== null} onClick={() => void collectFromRegister()}>
              {tsmBusy === 'collect' ? 'Yazarkasaya soruluyor…' : `Yazarkasadaki ödemeyi al · ${money(check.totals.dueMinor)}`}
            </button>
            <p className="c-hint">
              Adisyon yazarkasaya gönderildi. Ödeme cihazda alındıysa bu düğme onu adisyona işler ve kapatır. Burada ödeme almak için ortadan Nakit ya da Kart seçin.
            </p>
          </>
        ) : (
          <button type="button" className="c-primary c-pay" disabled={!canPay} onClick={() => void pay()}>
            {busy === null ? `Ödemeyi al · ${money(payable)}` : `Yazar kasa işliyor…${busy >= 5 ? ` ${elapsedText(busy)}` : ''}`}
          </button>
        )}
        {tsmOn && (
          <div className="c-row">
            {!collectInstead && tenders.length === 0 && (
              <button type="button" disabled={tsmBusy !== null || busy !== null} onClick={() => void collectFromRegister()}>
                {tsmBusy === 'collect' ? 'Yazarkasaya soruluyor…' : 'Cihazda ödendiyse yazarkasadan al'}
              </button>
            )}
            <button type="button" disabled={tsmBusy !== null || busy !== null} onClick={() => void sendToRegister()}>
              {tsmBusy === 'send' ? 'Gönderiliyor…' : 'Yazarkasaya gönder'}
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
    </div>
  );
}
