// The counter's operations sections as a cashier uses them around the sale, against a development
// hub with the demo store (cashier Ayşe Demir, 1111), at the two commonest panel sizes.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { coreCall } from './device_link.mjs';
import { counterWorld, WAIT_MS } from './harness.mjs';

const SIZES = [
  { width: 1024, height: 768 },
  { width: 1366, height: 800 },
];

let world;
let page;
let problems;

before(async () => {
  world = await counterWorld('kuvel-counter-ops-e2e-', SIZES[0]);
  ({ page, problems } = world.counter);
  await world.counter.signIn('1111');
});

after(async () => {
  await world?.stop();
});

const notice = (text) => page.locator('.c-notice').filter({ hasText: text }).waitFor({ timeout: WAIT_MS });

/** Opens a section from the header: a tab, or under "Diğer" when the bar is full. */
async function openSection(label) {
  const bar = page.getByRole('navigation', { name: 'Bölümler' });
  const tab = bar.getByRole('button', { name: label, exact: true });
  if (await tab.isVisible()) await tab.click();
  else {
    await bar.getByRole('button', { name: 'Diğer ▾' }).click();
    await page.getByRole('menu', { name: 'Diğer bölümler' }).getByRole('menuitem', { name: label, exact: true }).click();
  }
}

/** Visible buttons whose label is wider or taller than the button. */
function clippedButtons() {
  return page.evaluate(() =>
    [...document.querySelectorAll('button')]
      .filter((button) => button.offsetWidth > 0)
      .filter((button) => button.scrollWidth > button.clientWidth + 1 || button.scrollHeight > button.clientHeight + 1)
      .map((button) => `${button.textContent?.trim()} (${button.scrollWidth} > ${button.clientWidth})`),
  );
}

/** Taps + on the rows of a count: {label: pieces}. */
async function count(pieces) {
  for (const [label, times] of Object.entries(pieces)) {
    for (let i = 0; i < times; i += 1) {
      const before = Number(await page.getByLabel(`${label} adedi`, { exact: true }).textContent());
      await page.getByRole('button', { name: `${label} ekle`, exact: true }).click();
      await page.getByLabel(`${label} adedi`, { exact: true }).filter({ hasText: String(before + 1) }).waitFor({ timeout: WAIT_MS });
    }
  }
}

describe('Vardiya', () => {
  test('opened with a count, a pay-out typed as "12,5", closed blind with its difference', async () => {
    await openSection('Vardiya');
    const section = page.getByRole('region', { name: 'Vardiya' });
    await section.getByText('Bu kasada açık vardiya yok.', { exact: false }).waitFor({ timeout: WAIT_MS });

    await section.getByRole('button', { name: 'Vardiya aç' }).click();
    await section.getByText('Kasadaki açılış nakdini sayın').waitFor({ timeout: WAIT_MS });
    await count({ '200 ₺': 1, '50 kr': 2 });
    await page.getByTestId('count-total').filter({ hasText: '201,00 ₺' }).waitFor({ timeout: WAIT_MS });
    // − never goes below 0.
    assert.equal(await page.getByRole('button', { name: '5 kr eksilt', exact: true }).isDisabled(), true);
    assert.deepEqual(await clippedButtons(), []);
    await section.getByRole('button', { name: 'Vardiyayı aç' }).click();
    await notice('Vardiya açıldı');
    await section.getByText('açılış nakdi 201,00 ₺', { exact: false }).waitFor({ timeout: WAIT_MS });

    const move = section.getByRole('form', { name: 'Kasa hareketi' });
    await move.getByLabel('Tutar (₺)').fill('12,5');
    assert.equal(await move.getByRole('button', { name: 'Kaydet' }).isDisabled(), true, 'a movement needs a reason');
    await move.getByLabel('Neden (zorunlu)').fill('Ekmek alındı');
    await move.getByRole('button', { name: 'Kaydet' }).click();
    await notice('Kasa çıkışı kaydedildi');
    await section.getByRole('list', { name: 'Kasa hareketleri' }).getByText('−12,50 ₺').waitFor({ timeout: WAIT_MS });
    const held = await coreCall(world.counter.device, 'shift.current');
    assert.deepEqual(
      held.shift.movements.map((m) => [m.kind, m.amountMinor, m.reason]),
      [['PAY_OUT', 1250, 'Ekmek alındı']],
    );
    assert.equal(held.shift.openingFloatMinor, 20100);

    await page.setViewportSize(SIZES[1]);
    await section.getByRole('button', { name: 'Vardiyayı kapat' }).click();
    await section.getByText('Kör sayım', { exact: true }).waitFor({ timeout: WAIT_MS });
    assert.equal(await section.getByText('Beklenen nakit').count(), 0, 'a blind count shows no expected cash');
    await count({ '200 ₺': 3, '50 kr': 2, '5 kr': 1 });
    await page.getByTestId('count-total').filter({ hasText: '601,05 ₺' }).waitFor({ timeout: WAIT_MS });
    assert.deepEqual(await clippedButtons(), []);
    await section.getByRole('button', { name: 'Vardiyayı kapat' }).click();
    await notice('Vardiya kapandı');

    const closed = section.getByRole('region', { name: 'Vardiya kapandı' });
    await closed.waitFor({ timeout: WAIT_MS });
    // Expected: the float less the pay-out (no cash sales in this shift).
    assert.match(await closed.textContent(), /Beklenen nakit188,50 ₺Sayılan601,05 ₺Fark\+412,55 ₺/);
    await section.getByRole('button', { name: 'Vardiya aç' }).waitFor({ timeout: WAIT_MS });
    assert.equal((await coreCall(world.counter.device, 'shift.current')).shift, null);
    await page.setViewportSize(SIZES[0]);
  });
});

/** A takeaway of Ayran and Mercimek Çorbası paid in two cash charges, one per product, made in the core
 * (paid by lines). */
async function paidInTwoCharges() {
  const device = world.counter.device;
  const { products } = await coreCall(device, 'catalog.display');
  const id = (name) => products.find((p) => p.name === name).id;
  await coreCall(device, 'session.open', { serviceType: 'TAKEAWAY' });
  for (const name of ['Ayran', 'Mercimek Çorbası']) await coreCall(device, 'session.addItem', { item: { productId: id(name) } });
  const { check } = await coreCall(device, 'session.state');
  const line = (name) => check.lines.find((l) => l.name === name);
  const price = (name) => line(name).unitPriceMinor;
  for (const name of ['Ayran', 'Mercimek Çorbası']) {
    const paid = await coreCall(device, 'session.pay', { tenders: [{ paymentType: 'CASH', amountMinor: price(name) }], lineIds: [line(name).id] });
    assert.equal(paid.ok, true, paid.message);
  }
  await coreCall(device, 'session.release');
  return { number: check.displayNumber, ayran: price('Ayran'), soup: price('Mercimek Çorbası') };
}

const lira = (minor) => `${new Intl.NumberFormat('tr-TR', { minimumFractionDigits: 2 }).format(minor / 100)} ₺`;

describe('İade', () => {
  test('more than what is left of a charge is refused; a line within it is refunded once', async () => {
    const sale = await paidInTwoCharges();
    assert.ok(sale.ayran < sale.soup, 'the demo menu prices the soup above the drink');
    await openSection('İade');
    const section = page.getByRole('region', { name: 'İade' });
    await section.getByText('Son 7 günün ödenmiş adisyonları.').waitFor({ timeout: WAIT_MS });
    await section.getByLabel('Adisyon ara').fill(String(sale.number));
    await section.getByRole('button', { name: new RegExp(`^#${sale.number}`) }).click();
    const panel = section.getByRole('region', { name: `İade #${sale.number}` });
    const charges = panel.getByRole('radiogroup', { name: 'İade edilecek ödeme' }).getByRole('radio');
    await charges.first().waitFor({ timeout: WAIT_MS });
    assert.equal(await charges.count(), 2);
    // The smaller charge (the drink's) is chosen, and the soup is selected: more than is left of it.
    await charges.filter({ hasText: `Nakit ${lira(sale.ayran)}` }).click();
    await panel.getByLabel('Mercimek Çorbası').check();
    const issue = panel.getByRole('button', { name: `İade belgesi kes · ${lira(sale.soup)}` });
    await issue.click();
    await approve();
    const refused = panel.getByRole('alert');
    await refused.waitFor({ timeout: WAIT_MS });
    const plain = (minor) => (minor / 100).toFixed(2);
    assert.equal(
      await refused.textContent(),
      `Seçilen ürünler (${plain(sale.soup)} ₺) bu ödemeden iade edilebilecek tutarı (${plain(sale.ayran)} ₺) aşıyor; adisyonda indirim olabilir.`,
    );

    await panel.getByLabel('Mercimek Çorbası').uncheck();
    await panel.getByLabel('Ayran').check();
    await panel.getByRole('button', { name: `İade belgesi kes · ${lira(sale.ayran)}` }).click();
    await approve();
    await notice(`#${sale.number}: ${lira(sale.ayran)} iade edildi`);
    // The drink's charge has nothing left; the soup's is still offered, with the earlier refund listed.
    await panel.getByText(`Önceki iadeler: Nakit ${lira(sale.ayran)}`).waitFor({ timeout: WAIT_MS });
    assert.equal(await charges.count(), 1);
    assert.match(await charges.first().textContent(), new RegExp(`iade edilebilir ${lira(sale.soup)}`));
    assert.deepEqual(await clippedButtons(), []);
  });
});

describe('Cari', () => {
  test('a collection tried again after the hub did not answer is booked once', async () => {
    await openSection('Cari');
    const section = page.getByRole('region', { name: 'Cari' });
    const form = section.getByRole('form', { name: 'Tahsilat' });
    await form.getByText('Borcunu ödeyecek cariyi seçin.').waitFor({ timeout: WAIT_MS });
    await form.getByRole('button', { name: 'Cari seç' }).click();
    const chooser = page.getByRole('dialog', { name: 'Tahsilat: cari seç' });
    await chooser.getByLabel('Telefon ya da ad').fill('Arslan');
    await chooser.getByRole('listitem').filter({ hasText: 'Arslan Gıda' }).getByRole('button', { name: 'Seç' }).click();
    await form.getByTestId('account-balance').filter({ hasText: 'bakiye yok' }).waitFor({ timeout: WAIT_MS });
    await form.getByLabel('Tutar').fill('5000');
    const collect = form.getByRole('button', { name: '50,00 ₺ tahsil et' });

    // The hub takes the request but hangs: the counter gives up on the answer.
    world.hub.pause();
    try {
      await collect.click();
      await form.getByRole('alert').filter({ hasText: 'Mağaza sunucusuna ulaşılamadı.' }).waitFor({ timeout: WAIT_MS * 3 });
    } finally {
      world.hub.resume();
    }
    await page.locator('.c-header').getByText('Hub bağlı', { exact: true }).waitFor({ timeout: WAIT_MS * 3 });
    const arslan = async () => (await coreCall(world.counter.device, 'accounts.moves')).moves.filter((m) => m.accountTitle.startsWith('Arslan Gıda'));
    const stored = await arslan();
    assert.equal(stored.length, 1, 'the hub stored the collection whose answer was lost');
    // The same form again: the hub answers the document it stored.
    await collect.click();
    await notice(`Arslan Gıda San. ve Tic. A.Ş.: 50,00 ₺ tahsil edildi · ${stored[0].documentNo} · kalan 50,00 ₺ alacaklı`);
    await form.getByTestId('account-balance').filter({ hasText: '50,00 ₺ alacaklı' }).waitFor({ timeout: WAIT_MS });
    assert.deepEqual(
      (await arslan()).map((m) => m.id),
      [stored[0].id],
      'one document for the collection',
    );

    // "Son işlemler" lists it; reversing it gives the money back from the drawer.
    await section.getByRole('tab', { name: 'Son işlemler' }).click();
    const row = section.getByRole('list', { name: 'Son işlemler' }).getByRole('listitem').filter({ hasText: 'Arslan Gıda' });
    assert.match(await row.textContent(), /Tahsilat.*Nakit.*\+50,00 ₺/);
    await row.getByRole('button', { name: 'Geri al' }).click();
    const ask = page.getByRole('dialog', { name: 'Geri al' });
    await ask.getByRole('button', { name: 'Mükerrer kayıt' }).click();
    await approve();
    await notice('geri alındı · Arslan Gıda San. ve Tic. A.Ş. bakiye yok · parayı çekmeceden iade edin');
    await row.filter({ hasText: 'geri alındı: Mükerrer kayıt' }).waitFor({ timeout: WAIT_MS });
    assert.deepEqual(await clippedButtons(), []);
  });
});

describe('Müşteri', () => {
  test('a wrong VKN is refused; two addresses and consent are saved; an edit keeps the id', async () => {
    await openSection('Satış');
    await page.getByLabel('Ürün ara').fill('Ayran');
    await page.getByRole('button', { name: 'Ayran', exact: true }).and(page.locator('.c-tile')).click();
    await page.getByLabel('Ürün ara').fill('');
    await page.getByRole('button', { name: 'Müşteri', exact: true }).click();
    await page.getByRole('dialog', { name: 'Müşteri' }).getByRole('button', { name: 'Yeni müşteri' }).click();

    const form = page.getByRole('dialog', { name: 'Yeni müşteri' });
    await form.getByLabel('Ad soyad').fill('Deniz Aksoy');
    await form.getByLabel('Telefon', { exact: true }).fill('0532 123 45 67');
    const home = form.getByRole('group', { name: 'Adres 1' });
    await home.getByLabel('Adres', { exact: true }).fill('Moda Cad. No:12');
    await home.getByLabel('İlçe').fill('Kadıköy');
    await form.getByRole('button', { name: 'Adres ekle' }).click();
    const work = form.getByRole('group', { name: 'Adres 2' });
    assert.equal(await work.getByLabel('Etiket').inputValue(), 'İş');
    await work.getByLabel('Adres', { exact: true }).fill('Bağdat Cad. No:200');
    await work.getByLabel('Teslimat adresi').check();
    await form.getByLabel('Kampanya mesajı almayı kabul ediyor (İYS)').check();
    await form.getByLabel('Fatura istiyor (e-Arşiv / e-Fatura)').check();
    await form.getByRole('radio', { name: 'Şirket (VKN)' }).click();
    await form.getByLabel('Vergi numarası').fill('1234567891');
    await form.getByLabel('Vergi dairesi').fill('Kadıköy');
    assert.deepEqual(await clippedButtons(), []);
    await form.getByRole('button', { name: 'Kaydet' }).click();
    await form.getByRole('alert').filter({ hasText: 'Vergi numarası geçersiz' }).waitFor({ timeout: WAIT_MS });
    await form.getByLabel('Vergi numarası').fill('1234567890');
    await form.getByRole('button', { name: 'Kaydet' }).click();
    await page.getByRole('button', { name: 'Müşteri ✓', exact: true }).waitFor({ timeout: WAIT_MS });

    const found = async () => (await coreCall(world.counter.device, 'counter.customers', { text: 'Deniz Aksoy' })).customers;
    const [saved] = await found();
    assert.deepEqual(
      saved.addresses.map((a) => [a.label, a.line, a.district]),
      [
        ['Ev', 'Moda Cad. No:12', 'Kadıköy'],
        ['İş', 'Bağdat Cad. No:200', null],
      ],
    );
    assert.equal(saved.phone, '+905321234567');
    assert.equal(saved.marketingConsent, true);
    assert.deepEqual([saved.billing.kind, saved.billing.taxNumber, saved.billing.taxOffice, saved.billing.title], ['COMPANY', '1234567890', 'Kadıköy', 'Deniz Aksoy']);
    const { check } = await coreCall(world.counter.device, 'session.state');
    assert.equal(check.customer.address.line, 'Bağdat Cad. No:200', 'the order goes to the marked address');

    // "Müşteriyi düzenle" changes the record the hub holds under the same id.
    await page.getByRole('button', { name: 'Müşteri ✓', exact: true }).click();
    const chooser = page.getByRole('dialog', { name: 'Müşteri' });
    await chooser.getByLabel('Telefon ya da ad').fill('Deniz Aksoy');
    await chooser.getByRole('button', { name: 'Müşteriyi düzenle: Deniz Aksoy' }).click();
    const edit = page.getByRole('dialog', { name: 'Müşteriyi düzenle' });
    assert.equal(await edit.getByLabel('Vergi numarası').inputValue(), '1234567890');
    await edit.getByLabel('Not').fill('Zili çalmayın');
    await edit.getByRole('button', { name: 'Kaydet' }).click();
    await edit.waitFor({ state: 'detached', timeout: WAIT_MS });
    const after = await found();
    assert.deepEqual(
      after.map((c) => [c.id, c.notes, c.addresses.length]),
      [[saved.id, 'Zili çalmayın', 2]],
    );
  });
});

describe('Hediye çeki', () => {
  test('a closing payment that issues a voucher shows its code and sends its slip to the printer', async () => {
    const device = world.counter.device;
    // A counter printer that is not there: the slip goes out and its failure names the code.
    const { config } = await coreCall(device, 'config.get');
    await coreCall(device, 'config.set', { config: { ...config, printing: { ...(config.printing ?? {}), local: { name: 'Olmayan yazıcı', paperWidthMm: 80 } } } });
    try {
      await openSection('Satış');
      const { products } = await coreCall(device, 'catalog.display');
      const ayran = products.find((p) => p.name === 'Ayran');
      // The demo store gives a 50 TL voucher for a check of 1000 TL: 25 Ayran.
      await coreCall(device, 'session.release');
      await coreCall(device, 'session.open', { serviceType: 'TAKEAWAY' });
      await coreCall(device, 'session.addItem', { item: { productId: ayran.id, quantity: 1000_00 / ayran.priceMinor } });
      const due = page.getByRole('button', { name: /^Öde / });
      await due.filter({ hasText: '1.000,00 ₺' }).waitFor({ timeout: WAIT_MS });
      await due.click();
      await page.getByRole('button', { name: 'Nakit Para üstü hesaplanır' }).click();
      await page.getByRole('button', { name: 'Ödemeyi al · 1.000,00 ₺' }).click();

      const banner = page.getByTestId('vouchers-issued');
      await banner.waitFor({ timeout: WAIT_MS });
      const code = /Hediye çeki: (\S+) \(50,00 ₺, son gün \d\d\.\d\d\.\d{4}\)/.exec(await banner.textContent())?.[1];
      assert.ok(code, await banner.textContent());
      await notice(`Hediye çeki basılamadı; kodu müşteriye söyleyin: ${code}`);
    } finally {
      await coreCall(device, 'config.set', { config });
    }
  });
});

async function approve() {
  const approval = page.getByRole('dialog', { name: 'Müdür onayı' });
  await approval.waitFor({ timeout: WAIT_MS });
  for (const digit of '1234') await approval.getByRole('button', { name: digit, exact: true }).click();
  await approval.getByRole('button', { name: 'Giriş' }).click();
  await approval.waitFor({ state: 'detached', timeout: WAIT_MS });
}

test('no page errors', () => {
  assert.deepEqual(problems, []);
});
