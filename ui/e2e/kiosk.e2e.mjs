// The kiosk guest screen as a guest works it, in a browser against serve mode: a kiosk and a
// counter paired to one development hub with the demo store, the kiosk's register being the hub's
// bridge simulator (a wired register that approves every card). Only all-day items are sold.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { coreCall, deviceIdentity, hubRequest } from './device_link.mjs';
import { openBrowser, openCounter, startDevhub, startDevice, WAIT_MS, waitFor } from './harness.mjs';

const LIVE_WAIT_MS = 45_000; // availability every 2 s; a catalogue at most every 30 s
const KIOSK_SIZE = { width: 540, height: 960 };

let root;
let hub;
let counter;
let kiosk; // { device, identity, page, problems, context }

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/** Print jobs the hub recorded for the kiosk with this slip type. */
async function printJobs(label) {
  const sql = `SELECT COUNT(*) FROM print_jobs WHERE deviceId = '${kiosk.identity.deviceId}' AND label = '${label}'`;
  const { stdout } = await promisify(execFile)('sqlite3', [path.join(hub.data, 'devhub.sqlite'), sql]);
  return Number(stdout.trim());
}

/** Sets the kiosk's own look and flow settings on the hub and starts the kiosk again to read them. */
async function kioskOwn(change) {
  await hubRequest(hub, kiosk.identity, 'POST', '/v1/kiosk/own', change);
  await coreCall(kiosk.device, 'device.restart');
  await kiosk.page.reload();
  await attract().waitFor({ timeout: WAIT_MS * 2 });
}

const page = () => kiosk.page;
const attract = () => page().locator('.k-hero');
const button = (name) => page().getByRole('button', { name, exact: true });

/** From the welcome page to the menu with the service chosen. */
async function startOrder(service) {
  await attract().click();
  await page().getByRole('button', { name: new RegExp(service) }).click();
  await page().locator('.k-menu').waitFor({ timeout: WAIT_MS });
}

async function addSimple(category, product) {
  await button(category).click();
  await page().getByRole('button', { name: product, exact: true }).click();
  await page().getByRole('button', { name: /^Sepete ekle/ }).click();
  await page().locator('.k-menu').waitFor({ timeout: WAIT_MS });
}

async function checkout() {
  await page().getByRole('button', { name: /Sepetim/ }).click();
  await page().getByRole('button', { name: /^Ödemeye geç/ }).click();
}

/** The kiosk's check with this number as the counter's core sees it through the hub. */
async function kioskCheck(number, status) {
  return waitFor(`check #${number} at the counter`, async () => {
    const listed = await coreCall(counter.device, 'checks.list');
    const found = listed.checks?.find((c) => c.displayNumber === number && (!status || c.status === status));
    return found && (await coreCall(counter.device, 'checks.get', { checkId: found.checkId })).check;
  });
}

before(async () => {
  root = await mkdtemp(path.join(os.tmpdir(), 'kuvel-kiosk-e2e-'));
  hub = await startDevhub(root, { bridgePort: await freePort() });
  counter = await openCounter(path.join(root, 'Kasa'), hub, hub.codes.POS, 'Kasa', { width: 1366, height: 800 });
  await counter.signIn('1111');

  const folder = path.join(root, 'Kiosk');
  const device = await startDevice(folder, ['--pair', hub.codes.KIOSK, '--cloud', hub.base, '--hub', hub.base, '--name', 'Kiosk 1']);
  await waitFor('the kiosk to boot', async () => (await coreCall(device, 'device.state')).screen === 'DEVICE');
  // The kiosk's register is the simulator behind the hardware bridge; its receipts print on the hub.
  const saved = await coreCall(device, 'device.saveSettings', {
    settings: { fiscal: { kind: 'INPOS', bridgeUrl: hub.bridgeUrl, fiscalDeviceId: '' }, kioskFullscreen: false, autostart: false, kitchen: null, printer: null },
    hubUrl: hub.base,
  });
  assert.equal(saved.ok, true, JSON.stringify(saved));
  await waitFor('the kiosk to boot again', async () => (await coreCall(device, 'device.state')).screen === 'DEVICE');
  const identity = await deviceIdentity(device);
  await hubRequest(hub, identity, 'POST', '/v1/printing/printers', {
    printer: { name: 'Kiosk fişi', peripheralType: 'RECEIPT_PRINTER', host: '192.168.1.60', port: 9100, paperWidthMm: 80, deviceId: identity.deviceId, isActive: true },
  });

  const browser = await openBrowser(folder);
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(device.url).origin });
  await browser.page.setViewportSize(KIOSK_SIZE);
  await browser.page.clock.install();
  await browser.page.goto(device.url, { timeout: WAIT_MS });
  kiosk = { device, identity, page: browser.page, problems: browser.problems, context: browser.context };
  await attract().waitFor({ timeout: WAIT_MS * 2 });
});

after(async () => {
  await kiosk?.context.close();
  await kiosk?.device.stop();
  await counter?.close();
  await hub?.stop();
  if (root) await rm(root, { recursive: true, force: true });
});

test('take-away by card: a required choice blocks the basket, one order slip, the number, and back to the start', { timeout: 120_000 }, async () => {
  await startOrder('Paket alacağım');
  await button('Sıcak İçecekler').click();
  await page().getByRole('button', { name: 'Türk Kahvesi', exact: true }).click();
  const add = page().getByRole('button', { name: /^Sepete ekle/ });
  await page().getByRole('alert').filter({ hasText: 'Şeker için seçim yapın' }).waitFor({ timeout: WAIT_MS });
  assert.equal(await add.isDisabled(), true, 'no sugar chosen: nothing goes in the basket');
  await page().getByRole('button', { name: /^Orta/ }).click();
  await page().getByRole('button', { name: /^Sepete ekle\s*80 ₺$/ }).click();
  await page().getByRole('button', { name: /^1\s*Sepetim\s*80 ₺/ }).waitFor({ timeout: WAIT_MS });

  await checkout();
  await button('Atla').click(); // the name is optional
  await page().getByRole('button', { name: /^Kredi \/ Banka Kartı/ }).click();
  const number = page().getByTestId('order-number');
  await number.waitFor({ timeout: WAIT_MS * 2 });
  assert.match(await number.textContent(), /^\d+$/);
  await page().getByText('Paket', { exact: true }).waitFor();

  await page().getByText(/Ekran \d saniye içinde başa dönecek/).waitFor();
  await page().clock.fastForward(6000);
  await attract().waitFor({ timeout: WAIT_MS });
  await waitFor('the order slip on the hub', async () => (await printJobs('Adisyon / sipariş fişi')) >= 1);
  await new Promise((wake) => setTimeout(wake, 2000));
  assert.equal(await printJobs('Adisyon / sipariş fişi'), 1, 'exactly one order slip');
  assert.deepEqual(kiosk.problems, []);
});

// Before any change of the kiosk's own settings, which publishes a catalogue the counter reads later.
test('pay at the counter: the QR slip prints, the counter scans it and takes the cash, and the check is closed', { timeout: 150_000 }, async () => {
  await startOrder('Paket alacağım');
  await addSimple('Soğuk İçecekler', 'Ayran');
  await checkout();
  await button('Atla').click();
  await page().getByRole('button', { name: /^Kasada Nakit Öde/ }).click();
  await page().getByRole('img', { name: 'QR' }).waitFor({ timeout: WAIT_MS });
  const number = Number(await page().getByTestId('order-number').textContent());
  await waitFor('the QR slip on the hub', async () => (await printJobs('Kasada öde QR fişi')) === 1);

  await page().getByRole('button', { name: /^Demo: QR içeriğini kopyala/ }).click();
  const token = await page().evaluate(() => navigator.clipboard.readText());
  assert.ok(token.length > 20, 'the token was copied');
  await page().getByRole('button', { name: 'Tamam', exact: true }).click();
  await attract().waitFor({ timeout: WAIT_MS });

  const till = counter.page;
  await till.getByLabel('Ürün ara').fill(token);
  await till.keyboard.press('Enter');
  await till.locator('.c-notice').filter({ hasText: `Kiosk siparişi #${number}` }).waitFor({ timeout: WAIT_MS * 2 });
  await till.getByRole('button', { name: /^Öde / }).click();
  await till.getByRole('button', { name: 'Nakit Para üstü hesaplanır' }).click();
  await till.getByRole('button', { name: /^Ödemeyi al · / }).click();
  await till.locator('.c-notice').filter({ hasText: `#${number} ödendi` }).waitFor({ timeout: WAIT_MS });

  await till.getByRole('heading', { name: 'Yeni adisyon' }).waitFor({ timeout: WAIT_MS });
  const closed = await kioskCheck(number, 'CLOSED');
  assert.equal(closed.channel, 'KIOSK');
  assert.equal(closed.payments.at(-1).paymentType, 'CASH');
});

test('eat-in with the table stand required: 1, 0, 5, 7 gives 105 and " ayşe  nur " reaches the check as "Ayşe Nur"', { timeout: 150_000 }, async () => {
  await kioskOwn({ settings: { 'kiosk.table_tent': 'REQUIRED', 'kiosk.pickup_name_mode': 'OPTIONAL' } });
  await startOrder('Burada yiyeceğim');
  await addSimple('Soğuk İçecekler', 'Ayran');
  await checkout();

  await page().getByText('Adım 1 / 3').waitFor({ timeout: WAIT_MS });
  const next = page().getByRole('button', { name: /^Devam/ });
  assert.equal(await next.isDisabled(), true, 'no stand number yet');
  assert.equal(await button('Atla').count(), 0, 'a required stand cannot be skipped');
  for (const key of ['0', '1', '0', '5', '7']) await page().locator('.k-pad').getByRole('button', { name: key, exact: true }).click();
  assert.equal(await page().getByTestId('tent-number').textContent(), '105');
  await next.click();

  await page().getByText('Adım 2 / 3').waitFor();
  for (const key of [' ', 'A', 'Y', 'Ş', 'E', ' ', ' ', 'N', 'U', 'R', ' ']) {
    await page().locator('.k-keys').getByRole('button', { name: key === ' ' ? '␣' : key, exact: true }).click();
  }
  await next.click();
  await page().getByRole('button', { name: /^Adınız: Ayşe Nur/ }).waitFor();
  await page().getByRole('button', { name: /^Kredi \/ Banka Kartı/ }).click();
  await page().getByText('Ayşe Nur · siparişiniz mutfağa iletildi').waitFor({ timeout: WAIT_MS * 2 });
  await page().getByText('Siparişiniz 105 numaralı masaya gelecek').waitFor();
  const number = Number(await page().getByTestId('order-number').textContent());

  const check = await kioskCheck(number);
  assert.equal(check.pickupName, 'Ayşe Nur');
  assert.equal(check.tableTent, '105');
  assert.equal(check.serviceType, 'DINE_IN');
  await kioskOwn({ settings: { 'kiosk.table_tent': null, 'kiosk.pickup_name_mode': null } });
});

test('an idle guest is asked and the kiosk starts over; a card payment running is never interrupted', { timeout: 150_000 }, async () => {
  await startOrder('Paket alacağım');
  await addSimple('Soğuk İçecekler', 'Ayran');
  await page().getByRole('button', { name: /Sepetim/ }).click();

  await page().clock.fastForward('01:31'); // past the 90 s of quiet
  const prompt = page().getByRole('alertdialog');
  await prompt.getByText('Hâlâ orada mısınız?').waitFor({ timeout: WAIT_MS });
  await prompt.getByText(/siparişiniz (19|20) saniye içinde iptal edilecek/).waitFor();
  await prompt.getByRole('button', { name: 'Devam et' }).click();
  assert.equal(await prompt.count(), 0);
  await page().clock.fastForward('01:31');
  await prompt.waitFor({ timeout: WAIT_MS });
  await page().clock.fastForward('00:21');
  await attract().waitFor({ timeout: WAIT_MS });
  assert.equal((await coreCall(kiosk.device, 'kiosk.cart')).cart.itemCount, 0, 'the restart emptied the cart');

  // The register holds the next card sale: the guest waits on the card page as long as it takes.
  const bridge = (route, method = 'GET') => fetch(`${hub.bridgeUrl}/dev/${route}`, { method, headers: { authorization: 'Bearer' } }).then((r) => r.json());
  await bridge('hold-next-sale', 'POST');
  await startOrder('Paket alacağım');
  await addSimple('Soğuk İçecekler', 'Ayran');
  await checkout();
  await button('Atla').click();
  await page().getByRole('button', { name: /^Kredi \/ Banka Kartı/ }).click();
  await page().getByText('POS cihazı işlemi bekliyor…').waitFor({ timeout: WAIT_MS });
  await waitFor('the sale held on the register', async () => (await bridge('held')).held === 1);
  await page().clock.fastForward('05:00');
  assert.equal(await prompt.count(), 0, 'no idle prompt over a running payment');
  const reset = await coreCall(kiosk.device, 'kiosk.reset');
  assert.equal(reset.ok, false);
  assert.equal(reset.code, 'PAYMENT_IN_FLIGHT');

  await bridge('release', 'POST');
  await page().getByTestId('order-number').waitFor({ timeout: WAIT_MS * 2 });
  await page().clock.fastForward(6000);
  await attract().waitFor({ timeout: WAIT_MS });
});

test('a company invoice without tax office is refused; a valid one reaches the check', { timeout: 150_000 }, async () => {
  await startOrder('Paket alacağım');
  await addSimple('Soğuk İçecekler', 'Ayran');
  await checkout();
  await button('Atla').click();
  await page().getByRole('button', { name: /Fatura istiyorum/ }).click();
  await button('Kurumsal').click();
  const type = async (field, text) => {
    await page().locator('.k-form-field').filter({ has: page().locator('.k-field-label', { hasText: new RegExp(`^${field}$`) }) }).click();
    for (const key of text) await page().locator('.k-keys').getByRole('button', { name: key === ' ' ? 'Boşluk' : key, exact: true }).click();
  };
  await type('Vergi no', '1234567890');
  await type('Firma unvanı', 'KUVEL GIDA');
  await type('İl', 'İSTANBUL');
  await type('İlçe', 'KADIKÖY');
  await type('Cep telefonu', '05321234567');
  await button('Kaydet').click();
  await page().getByRole('alert').filter({ hasText: 'İsteğe bağlı olmayan alanların hepsini doldurun (il ve ilçe dahil).' }).waitFor();

  await type('Vergi dairesi', 'KADIKÖY');
  await button('Kaydet').click();
  await page().getByText('Fatura: KUVEL GIDA').waitFor({ timeout: WAIT_MS });
  await page().getByRole('button', { name: /^Kredi \/ Banka Kartı/ }).click();
  const number = Number(await page().getByTestId('order-number').textContent({ timeout: WAIT_MS * 2 }));

  const check = await kioskCheck(number);
  assert.deepEqual(check.customer.billing, {
    kind: 'COMPANY',
    taxNumber: '1234567890',
    title: 'KUVEL GIDA',
    taxOffice: 'KADIKÖY',
    city: 'İSTANBUL',
    district: 'KADIKÖY',
    sendTo: 'SMS',
    phone: '+905321234567',
  });
  await page().clock.fastForward(6000);
  await attract().waitFor({ timeout: WAIT_MS });
});

test('an Arabic-only kiosk reads English right to left, and a sold-out change redraws the menu at once', { timeout: 180_000 }, async () => {
  await kioskOwn({ look: { languages: ['ar'], accentColor: '#0f766e' } });
  assert.equal(await page().locator('.k-surface').getAttribute('dir'), 'rtl');
  await page().getByRole('heading', { name: 'Welcome' }).waitFor();
  await startOrder('Take away');
  await button('Soğuk İçecekler').click(); // the demo catalogue has no English names
  const juice = page().getByRole('button', { name: 'Taze Portakal Suyu', exact: true });
  await juice.waitFor();
  const name = juice.locator('.k-card-name');
  assert.ok(await name.evaluate((el) => el.scrollWidth <= el.clientWidth && el.scrollHeight <= el.clientHeight), 'a long name is not clipped');
  const arrow = page().locator('.k-basket-go .k-flip');
  assert.match(await arrow.evaluate((el) => getComputedStyle(el).transform), /^matrix\(-1, /, 'the basket arrow points left');

  const counterIdentity = await deviceIdentity(counter.device);
  const ayran = page().getByRole('button', { name: 'Ayran', exact: true });
  const productId = await waitFor('the ayran id', async () => {
    const menu = await coreCall(kiosk.device, 'kiosk.menu');
    return Object.values(menu.products).find((p) => p.name === 'Ayran')?.id;
  });
  await hubRequest(hub, counterIdentity, 'POST', '/v1/availability', { itemType: 'PRODUCT', itemId: productId, available: false, status: 'SOLD_OUT' });
  await page().getByRole('button', { name: 'Ayran — Sold out', exact: true }).waitFor({ timeout: LIVE_WAIT_MS });
  assert.equal(await ayran.count(), 0);
  await hubRequest(hub, counterIdentity, 'POST', '/v1/availability', { itemType: 'PRODUCT', itemId: productId, available: true, status: 'SOLD_OUT' });
  await ayran.waitFor({ timeout: LIVE_WAIT_MS });

  // Landscape: the design surface is scaled by 1080 / 1920.
  await page().setViewportSize({ width: 1920, height: 1080 });
  const box = await page().locator('.k-surface').boundingBox();
  assert.ok(Math.abs(box.width - 1080 * 0.5625) < 1, `surface ${box.width} wide`);
  await page().setViewportSize(KIOSK_SIZE);
  await kioskOwn({ look: null });
  assert.deepEqual(kiosk.problems, []);
});
