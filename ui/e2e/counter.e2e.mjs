// The counter screen as a cashier works it, in a browser against serve mode and a development hub
// with the demo store ("Kuvel Demo Kafe"): cashier Ayşe Demir (1111), manager Mehmet Yılmaz (1234).
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { openBrowser, startDevhub, startDevice, WAIT_MS } from './harness.mjs';

let root;
let hub;
let codes; // two counter activation codes
const opened = [];

before(async () => {
  root = await mkdtemp(path.join(os.tmpdir(), 'kuvel-counter-e2e-'));
  // Every start of the demo hub issues fresh codes into the same store: two starts, two counters.
  const first = await startDevhub(root);
  const spare = first.codes.POS;
  await first.stop();
  hub = await startDevhub(root);
  codes = [hub.codes.POS, spare];
});

after(async () => {
  for (const close of opened.reverse()) await close();
  await hub?.stop();
  if (root) await rm(root, { recursive: true, force: true });
});

/** A counter paired with code `index`, signed in by `pin`, on a 1366 × 800 page. */
async function counter(name, index, pin = '1111') {
  const folder = path.join(root, name);
  const device = await startDevice(folder, ['--pair', codes[index], '--cloud', hub.base, '--hub', hub.base, '--name', name]);
  const browser = await openBrowser(folder);
  opened.push(async () => {
    await browser.context.close();
    await device.stop();
  });
  const { page } = browser;
  await page.setViewportSize({ width: 1366, height: 800 });
  await page.goto(device.url, { timeout: WAIT_MS });
  await signIn(page, pin);
  return { page, device, problems: browser.problems };
}

async function typePin(page, pin, within = page) {
  for (const digit of pin) await within.getByRole('button', { name: digit, exact: true }).click();
  await within.getByRole('button', { name: 'Giriş' }).click();
}

async function signIn(page, pin) {
  await page.getByText("PIN'inizi girin").waitFor({ timeout: WAIT_MS * 2 });
  await typePin(page, pin);
  await page.getByRole('button', { name: /· Kilitle$/ }).waitFor({ timeout: WAIT_MS });
}

const notice = (page, text) => page.locator('.c-notice').filter({ hasText: text }).waitFor({ timeout: WAIT_MS });
const tile = (page, name) => page.getByRole('button', { name, exact: true }).and(page.locator('.c-tile'));
const line = (page, name) => page.locator(`.c-ticket .c-line[data-line="${name}"]`);
const due = (page) => page.getByTestId('due');

async function sell(page, names) {
  for (const name of names) {
    await page.getByLabel('Ürün ara').fill(name);
    await tile(page, name).click();
    await line(page, name).waitFor({ timeout: WAIT_MS });
  }
  await page.getByLabel('Ürün ara').fill('');
}

/** A line discount: its sheet, a reason chosen, then `choose` (a rate or an amount), then "Uygula". */
async function lineDiscount(page, name, choose) {
  await line(page, name).click();
  const sheet = page.getByRole('region', { name: `Satır: ${name}` });
  await sheet.getByRole('button', { name: 'İndirim' }).click();
  await sheet.getByRole('radio', { name: 'Müdavim' }).click();
  await choose(sheet);
  await sheet.getByTestId('discount-off').filter({ hasText: /^İndirim: −/ }).waitFor({ timeout: WAIT_MS });
  await sheet.getByRole('button', { name: 'Uygula' }).click();
}

test('a cashier sells a combo and a product with options, gives discounts and sends to the kitchen', { timeout: 180_000 }, async () => {
  const { page, problems } = await firstCounter();

  // A combo, held to change it: the menu's toast brings its own sauces; the drink becomes ayran.
  await page.getByRole('button', { name: 'Menüler', exact: true }).click();
  await tile(page, 'Tost Menü').click({ button: 'right' });
  const menu = page.getByRole('dialog', { name: 'Tost Menü' });
  await menu.getByText('Tostunuzu seçin · zorunlu').waitFor({ timeout: WAIT_MS });
  await menu.getByText('Kaşarlı Tost · Soslar').waitFor();
  await menu.getByRole('button', { name: 'Ayran', exact: true }).click();
  await menu.getByRole('button', { name: /^Ekle · 200,00 ₺$/ }).waitFor({ timeout: WAIT_MS });
  await menu.getByRole('button', { name: /^Ekle/ }).click();
  await line(page, 'Tost Menü').filter({ hasText: 'Ayran' }).waitFor({ timeout: WAIT_MS });

  // 10 % alone; a further 20,02 off the same 200,00 line is 10,01 % and needs the manager.
  await lineDiscount(page, 'Tost Menü', (sheet) => sheet.getByRole('button', { name: '%10', exact: true }).click());
  await notice(page, 'Tost Menü: indirim uygulandı');
  assert.equal(await page.getByRole('dialog', { name: 'Müdür onayı' }).count(), 0, 'no approval for 10 %');
  await line(page, 'Tost Menü').filter({ hasText: '−20,00 ₺' }).waitFor();

  await lineDiscount(page, 'Tost Menü', (sheet) => sheet.getByLabel('Tutar (₺)').fill('20,02'));
  const approval = page.getByRole('dialog', { name: 'Müdür onayı' });
  await approval.waitFor({ timeout: WAIT_MS });
  assert.match(await approval.textContent(), /İndirim için yetkili PIN'i girin\./);
  // It says what is approved: the line, the discount and its amount.
  assert.equal(await approval.getByTestId('approval-subject').textContent(), 'Tost Menü · İndirim −20,02 ₺ (Müdavim)');
  await typePin(page, '1111', approval); // the cashier's own PIN may not approve
  await approval.getByRole('alert').filter({ hasText: 'PIN hatalı.' }).waitFor({ timeout: WAIT_MS });
  await typePin(page, '1234', approval);
  await notice(page, 'Tost Menü: indirim uygulandı');
  await line(page, 'Tost Menü').filter({ hasText: '−40,02 ₺' }).waitFor({ timeout: WAIT_MS });
  assert.equal(await approval.count(), 0);

  // A product with options, held to choose them: one sauce on the toast.
  await page.getByRole('button', { name: 'Tostlar', exact: true }).click();
  await tile(page, 'Kaşarlı Tost').click({ button: 'right' });
  const toast = page.getByRole('dialog', { name: 'Kaşarlı Tost' });
  await toast.getByRole('button', { name: 'Ketçap' }).click();
  await toast.getByRole('button', { name: /^Ekle · / }).click();
  await line(page, 'Kaşarlı Tost').filter({ hasText: 'Ketçap' }).waitFor({ timeout: WAIT_MS });
  await line(page, 'Kaşarlı Tost').filter({ hasText: 'Yeni' }).waitFor();

  await page.getByRole('button', { name: 'Mutfağa gönder (2)' }).click();
  await notice(page, '2 ürün mutfağa gönderildi');
  await line(page, 'Kaşarlı Tost').filter({ hasText: 'Mutfakta' }).waitFor({ timeout: WAIT_MS });
  assert.equal(await page.getByRole('button', { name: /^Mutfağa gönder/ }).count(), 0);

  // The demo counter has no fiscal register: its stand-in takes cash only, so no card is offered.
  const dueText = await due(page).textContent();
  await page.getByRole('button', { name: /^Öde / }).click();
  await page.getByRole('button', { name: 'Nakit Para üstü hesaplanır' }).click();
  assert.equal(await page.getByRole('button', { name: 'Kredi / banka kartı Yazar kasa POS' }).count(), 0);
  await page.getByRole('button', { name: `Ödemeyi al · ${dueText}` }).click();
  await notice(page, /^#\d+ ödendi$/);
  await page.getByRole('heading', { name: 'Yeni adisyon' }).waitFor({ timeout: WAIT_MS });
  assert.deepEqual(problems, []);
});

test('cash of 200,00 against 125,50 due gives 74,50 change and closes the check', { timeout: 120_000 }, async () => {
  const { page } = await firstCounter();
  await sell(page, ['Taze Portakal Suyu', 'Ayran']);
  await lineDiscount(page, 'Taze Portakal Suyu', (sheet) => sheet.getByRole('button', { name: '%5', exact: true }).click());
  await due(page).filter({ hasText: '125,50 ₺' }).waitFor({ timeout: WAIT_MS });

  await page.getByRole('button', { name: 'Öde 125,50 ₺' }).click();
  for (const key of ['2', '0', '0', '00']) await page.locator('.c-keypad').getByRole('button', { name: key, exact: true }).click();
  await page.getByRole('button', { name: 'Nakit Para üstü hesaplanır' }).click();
  const tenders = page.getByRole('list', { name: 'Bu fişin ödemeleri' });
  await tenders.filter({ hasText: 'Nakit · alınan 200,00 ₺ · para üstü 74,50 ₺125,50 ₺' }).waitFor({ timeout: WAIT_MS });
  await page.getByTestId('change').filter({ hasText: '74,50 ₺' }).waitFor({ timeout: WAIT_MS });
  assert.equal(await page.getByTestId('remaining').textContent(), '0,00 ₺');

  await page.getByRole('button', { name: 'Ödemeyi al · 125,50 ₺' }).click();
  await notice(page, /^#\d+ ödendi · para üstü 74,50 ₺$/);
  await page.getByRole('heading', { name: 'Yeni adisyon' }).waitFor({ timeout: WAIT_MS });
});

test('three persons share 100,00 as 33,34, 33,33 and 33,33', { timeout: 120_000 }, async () => {
  const { page } = await firstCounter();
  await sell(page, ['Ayran', 'Kola']);
  await page.getByRole('button', { name: 'Öde 100,00 ₺' }).click();
  await page.getByRole('tab', { name: 'Kişi başı' }).click();
  await page.getByRole('button', { name: 'Bir kişi fazla' }).click();
  const amounts = page.getByTestId('tender-amount');
  await page.waitForFunction(() => document.querySelectorAll('[data-testid=tender-amount]').length === 3, null, { timeout: WAIT_MS });
  assert.deepEqual(await amounts.allTextContents(), ['33,34 ₺', '33,33 ₺', '33,33 ₺']);
  for (const person of await page.getByRole('list', { name: 'Bu fişin ödemeleri' }).getByRole('combobox').all()) await person.selectOption('CASH');
  await page.getByRole('button', { name: 'Ödemeyi al · 100,00 ₺' }).click();
  await notice(page, /^#\d+ ödendi$/);
});

test('paying two of three lines closes nothing; the third stays payable', { timeout: 120_000 }, async () => {
  const { page } = await firstCounter();
  await sell(page, ['Ayran', 'Kola', 'Limonata']);
  await page.getByRole('button', { name: 'Öde 175,00 ₺' }).click();
  await page.getByRole('tab', { name: 'Ürüne göre' }).click();
  const lines = page.getByRole('list', { name: 'Ürünler' });
  await lines.getByLabel('1 × Ayran').check();
  await lines.getByLabel('1 × Kola').check();
  await page.getByTestId('payable').filter({ hasText: '100,00 ₺' }).waitFor({ timeout: WAIT_MS });
  await page.getByRole('button', { name: 'Nakit Para üstü hesaplanır' }).click();
  await page.getByRole('button', { name: 'Ödemeyi al · 100,00 ₺' }).click();
  await notice(page, 'Fiş kesildi. Kalan 75,00 ₺');
  assert.equal(await lines.locator('li').filter({ hasText: 'Ödendi' }).count(), 2);
  assert.equal(await lines.getByLabel('1 × Limonata').count(), 1, 'the third line can still be chosen');
  await page.getByRole('button', { name: 'Adisyona dön' }).click();
  await due(page).filter({ hasText: '75,00 ₺' }).waitFor({ timeout: WAIT_MS });
  await line(page, 'Ayran').filter({ hasText: 'Ödendi' }).waitFor();
  // The rest pays and closes.
  await page.getByRole('button', { name: 'Öde 75,00 ₺' }).click();
  await page.getByRole('button', { name: 'Nakit Para üstü hesaplanır' }).click();
  await page.getByRole('button', { name: 'Ödemeyi al · 75,00 ₺' }).click();
  await notice(page, /^#\d+ ödendi$/);
});

test('cancelling a check with a line sent to the kitchen asks for approval', { timeout: 120_000 }, async () => {
  const { page } = await firstCounter();
  await sell(page, ['Ayran']);
  await page.getByRole('button', { name: 'Mutfağa gönder (1)' }).click();
  await notice(page, '1 ürün mutfağa gönderildi');
  const cancel = page.locator('.c-check-actions').getByRole('button', { name: 'İptal' });
  await cancel.click();
  const approval = page.getByRole('dialog', { name: 'Müdür onayı' });
  await approval.waitFor({ timeout: WAIT_MS });
  await approval.getByText('Hesap iptali').waitFor();
  await approval.getByRole('button', { name: 'Vazgeç' }).click();
  await notice(page, 'İşlem onaylanmadı.');
  await line(page, 'Ayran').waitFor();
  await cancel.click();
  await typePin(page, '1234', approval);
  await notice(page, 'Hesap iptal edildi');
  await page.getByRole('heading', { name: 'Yeni adisyon' }).waitFor({ timeout: WAIT_MS });
});

test('a second counter on the same hub sees the check change live', { timeout: 180_000 }, async () => {
  const { page } = await firstCounter();
  const second = await counter('Kasa 2', 1, '1234');
  await sell(page, ['Ayran']);
  const number = (await page.locator('.c-ticket h2').textContent()).replace('Adisyon ', '');
  const entry = second.page.locator('.c-list-row').filter({ hasText: number });
  await entry.filter({ hasText: '40,00 ₺' }).waitFor({ timeout: WAIT_MS * 2 });
  await sell(page, ['Kola']);
  await entry.filter({ hasText: '100,00 ₺' }).waitFor({ timeout: WAIT_MS * 2 });
  assert.deepEqual(second.problems, []);
});

let first;
/** The first counter, started on first use and kept for the following tests. */
function firstCounter() {
  first ??= counter('Kasa 1', 0);
  return first;
}
