// The kiosk's staff area as the store's staff work it, in a browser against serve mode: a kiosk and
// a counter paired to one development hub with the demo store (cashier 1111, manager 1234), the
// kiosk's register first the hub's bridge simulator, later the stand-in and the simulated Pavo. The
// hub is stopped and started again on its port and data for the day end taken while it is away.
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

const KIOSK_SIZE = { width: 540, height: 960 };
const TECH_PIN = '739164'; // this kiosk's own technician PIN, set on the hub
const LIVE_WAIT_MS = 60_000; // availability every 2 s; a catalogue at most every 30 s
const Z_RETRY_WAIT_MS = 90_000; // a queued Z is sent again every 60 s
// A 2 × 2 PNG picture.
const PICTURE = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==', 'base64');

let root;
let hub;
let hubPort;
let bridgePort;
let counter;
let kiosk; // { device, identity, page, problems, context, frames }

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

async function hubSql(sql) {
  const { stdout } = await promisify(execFile)('sqlite3', [path.join(root, 'devhub', 'devhub.sqlite'), sql]);
  return stdout.trim();
}

const page = () => kiosk.page;
const button = (name) => page().getByRole('button', { name, exact: true });
const attract = () => page().locator('.k-hero');

/** Restarts the kiosk's core (it reads its stored records and the hub again) and reloads the page. */
async function restartKiosk() {
  await coreCall(kiosk.device, 'device.restart');
  await page().reload();
  await attract().waitFor({ timeout: WAIT_MS * 3 });
}

/** From the welcome page, five taps in the hidden corner and a PIN; answers when the menu shows. */
async function signIn(pin, expect = 'Personel menüsü') {
  if (!(await attract().isVisible())) {
    // A test that failed half way leaves its page: start from the welcome page again.
    await coreCall(kiosk.device, 'kiosk.signOut');
    await page().reload();
  }
  await attract().waitFor({ timeout: WAIT_MS * 2 });
  for (let i = 0; i < 5; i++) await page().getByRole('button', { name: 'Personel' }).click();
  await page().getByRole('heading', { name: 'Personel PIN' }).waitFor({ timeout: WAIT_MS });
  for (const digit of pin) await button(digit).click();
  await button('Tamam').click();
  if (expect) await page().getByRole('heading', { name: expect }).waitFor({ timeout: WAIT_MS });
}

async function leave() {
  await button('Çıkış').click();
  await attract().waitFor({ timeout: WAIT_MS });
}

async function productId(name) {
  const menu = await coreCall(kiosk.device, 'kiosk.menu');
  return Object.values(menu.products).find((p) => p.name === name).id;
}

/** A guest's card sale of these all-day products through the kiosk's core; answers its number. */
async function guestSale(names) {
  for (const name of names) {
    const added = await coreCall(kiosk.device, 'kiosk.add', { item: { productId: await productId(name), quantity: 1 } });
    assert.equal(added.ok, true, JSON.stringify(added));
  }
  const paid = await coreCall(kiosk.device, 'kiosk.payByCard', { paymentType: 'CARD' });
  assert.equal(paid.ok, true, JSON.stringify(paid));
  return paid.order.displayNumber;
}

/** The kiosk's register: the stand-in (NONE), the bridge's (DEVICE) or a Pavo; the kiosk starts again. */
async function useRegister(fiscal) {
  await coreCall(kiosk.device, 'kiosk.signIn', { pin: TECH_PIN });
  const saved = await coreCall(kiosk.device, 'kiosk.saveConfig', { config: { fiscal } });
  assert.equal(saved.ok, true, JSON.stringify(saved));
  await restartKiosk();
}

before(async () => {
  root = await mkdtemp(path.join(os.tmpdir(), 'kuvel-kiosk-staff-e2e-'));
  hubPort = await freePort();
  bridgePort = await freePort();
  hub = await startDevhub(root, { bridgePort, port: hubPort });
  counter = await openCounter(path.join(root, 'Kasa'), hub, hub.codes.POS, 'Kasa', { width: 1366, height: 800 });
  await counter.signIn('1111');

  const folder = path.join(root, 'Kiosk');
  const device = await startDevice(folder, ['--pair', hub.codes.KIOSK, '--cloud', hub.base, '--hub', hub.base, '--name', 'Kiosk 1']);
  await waitFor('the kiosk to boot', async () => (await coreCall(device, 'device.state')).screen === 'DEVICE');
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
  await hubRequest(hub, identity, 'POST', '/v1/kiosk/own', { settings: { 'kiosk.staff_pin': TECH_PIN } });

  const browser = await openBrowser(folder);
  await browser.page.setViewportSize(KIOSK_SIZE);
  const frames = [];
  browser.page.on('websocket', (socket) => socket.on('framereceived', (frame) => frames.push(String(frame.payload))));
  await browser.page.clock.install();
  await browser.page.goto(device.url, { timeout: WAIT_MS });
  kiosk = { device, identity, page: browser.page, problems: browser.problems, context: browser.context, frames };
  await restartKiosk();
});

after(async () => {
  await kiosk?.context.close();
  await kiosk?.device.stop();
  await counter?.close();
  await hub?.stop();
  if (root) await rm(root, { recursive: true, force: true });
});

test('a cashier opens the reports but not the settings; the manager and the setup PIN open everything; 300 s idle ends the area', { timeout: 150_000 }, async () => {
  await signIn('1111');
  await page().getByText('Ayşe Demir').waitFor();
  await button('Ayarlar (kilitli)').click();
  await page().getByRole('status').filter({ hasText: "Bu bölüm için yetkiniz yok (müdür PIN'i gerekir)." }).waitFor();
  await button('Satış raporu').click();
  await page().getByText('Net satış').waitFor({ timeout: WAIT_MS });
  await button('Geri').click();
  await button('Gün sonu (Z raporu)').click();
  await page().getByRole('heading', { name: 'Gün sonu almak üzeresiniz' }).waitFor();
  await button('Geri').click();
  // The page cannot talk its way past the core: the settings stay closed to the cashier.
  assert.equal((await coreCall(kiosk.device, 'kiosk.own')).message, "Bu bölüm için yetkiniz yok (müdür PIN'i gerekir).");
  await leave();
  assert.equal((await coreCall(kiosk.device, 'kiosk.report')).message, "Önce personel PIN'i girin.", 'leaving forgot the person');

  for (const pin of ['1234', TECH_PIN]) {
    await signIn(pin);
    assert.equal(await page().locator('.s-locked').count(), 0, `${pin === '1234' ? 'the manager' : 'the setup PIN'} has every tile open`);
    await button('Ayarlar').click();
    await page().getByText('Karşılama görselleri').waitFor({ timeout: WAIT_MS });
    await leave();
  }

  await signIn('1234');
  await page().clock.fastForward('05:01');
  await attract().waitFor({ timeout: WAIT_MS });
  assert.equal((await coreCall(kiosk.device, 'kiosk.report')).message, "Önce personel PIN'i girin.", 'the idle end forgot the person too');
});

test('a partial card refund of a kiosk sale', { timeout: 150_000 }, async () => {
  const number = await guestSale(['Ayran', 'Mercimek Çorbası']);
  await signIn('1234');
  await button('İade').click();
  for (const digit of String(number)) await page().locator('.s-digits').getByRole('button', { name: digit, exact: true }).click();
  await page().getByRole('button', { name: new RegExp(`^No ${number} ·`) }).click();
  await page().getByRole('heading', { name: `İade · No ${number}` }).waitFor();
  await page().getByRole('checkbox', { name: /Ayran/ }).click();
  const refund = page().getByRole('button', { name: /^İade et · / });
  await waitFor('the value of the line', async () => (await refund.textContent()) !== 'İade et · 0,00 ₺');
  const amount = (await refund.textContent()).replace('İade et · ', '');
  await refund.click();
  await page().getByRole('alertdialog').getByText(`No ${number}: ${amount} iade edilsin mi?`).waitFor();
  await page().getByRole('alertdialog').getByRole('button', { name: 'İade et' }).click();
  await page()
    .getByRole('status')
    .filter({ hasText: new RegExp(`^No ${number}: ${amount} iade edildi \\(Kart\\).*İadeyi yapan: Mehmet Yılmaz\\.$`) })
    .waitFor({ timeout: WAIT_MS * 2 });

  const check = await waitFor('the refund at the counter', async () => {
    const listed = await coreCall(counter.device, 'checks.list');
    const found = listed.checks?.find((c) => c.displayNumber === number);
    const full = found && (await coreCall(counter.device, 'checks.get', { checkId: found.checkId })).check;
    return full?.payments.some((p) => p.direction === 'REFUND') && full;
  });
  const charge = check.payments.find((p) => p.direction === 'CHARGE');
  const refunded = check.payments.find((p) => p.direction === 'REFUND');
  assert.equal(refunded.paymentType, 'CARD');
  assert.equal(refunded.refundedPaymentId, charge.id);
  assert.ok(refunded.amountMinor > 0 && refunded.amountMinor < charge.amountMinor, 'only the ayran went back');
  await leave();
});

test('hiding every category is refused; a sold-out mark runs to the business day end and reaches the counter', { timeout: 150_000 }, async () => {
  await signIn('1234');
  await button('Menü').click();
  const switches = page().getByRole('switch');
  await switches.first().waitFor({ timeout: WAIT_MS });
  for (const one of await switches.all()) await one.click();
  await page().getByRole('alert').filter({ hasText: 'En az bir kategori açık kalmalı.' }).waitFor();
  assert.equal(await button('Kaydet').isDisabled(), true);
  const refused = await coreCall(kiosk.device, 'kiosk.hideCategories', {
    categoryIds: (await coreCall(kiosk.device, 'kiosk.menuEdit')).categories.map((c) => c.id),
  });
  assert.equal(refused.message, 'En az bir kategori açık kalmalı.', 'the core refuses it too');

  await button('Tükenenler').click();
  await button('Soğuk İçecekler').click();
  await page().getByRole('switch', { name: /^Ayran/ }).click();
  await page().getByRole('status').filter({ hasText: 'Ayran bugünlük tükendi (kasada ve diğer kiosklarda da).' }).waitFor({ timeout: WAIT_MS });

  const ayran = await productId('Ayran');
  const entry = await waitFor('the sold-out mark at the counter', async () => {
    const seen = await coreCall(counter.device, 'catalog.availability');
    return seen.soldOut?.find((e) => e.itemId === ayran && e.available === false);
  }, LIVE_WAIT_MS);
  const { businessDate } = await coreCall(kiosk.device, 'kiosk.state');
  const [y, m, d] = businessDate.split('-').map(Number);
  const dayEnd = new Date(Date.UTC(y, m - 1, d + 1, 2, 0, 0)); // 05:00 in Istanbul (UTC+3)
  assert.equal(new Date(entry.until).getTime(), dayEnd.getTime(), `until ${entry.until}`);

  await page().getByRole('switch', { name: /^Ayran/ }).click();
  await page().getByRole('status').filter({ hasText: 'Ayran tekrar satışta.' }).waitFor({ timeout: WAIT_MS });
  await leave();
});

test('flow values equal to the store are saved as null; an uploaded picture joins the welcome loop', { timeout: 180_000 }, async () => {
  const before = await hubRequest(hub, kiosk.identity, 'GET', '/v1/kiosk/own');
  const storeIdle = before.settings['kiosk.idle_reset_seconds'].store;
  const storeSuccess = before.settings['kiosk.success_seconds'].store;
  // The kiosk holds its own idle time and, stored as its own, the store's success time.
  await hubRequest(hub, kiosk.identity, 'POST', '/v1/kiosk/own', { settings: { 'kiosk.idle_reset_seconds': storeIdle + 10, 'kiosk.success_seconds': storeSuccess } });

  await signIn(TECH_PIN);
  await button('Ayarlar').click();
  await page().getByLabel('Boşta başa dönme', { exact: true }).waitFor({ timeout: WAIT_MS });
  assert.equal(await page().getByLabel('Boşta başa dönme', { exact: true }).textContent(), `${storeIdle + 10} sn`);
  await button('Boşta başa dönme azalt').click();

  await page().locator('.s-upload input').setInputFiles({ name: 'vitrin.png', mimeType: 'image/png', buffer: PICTURE });
  await page().locator('.s-picture-on').waitFor({ timeout: WAIT_MS });
  await page().getByText('1 seçili').waitFor();
  await button('Kaydet').click();
  await page().getByText('Kaydedildi. Kiosk birkaç saniye içinde yeni ayarlarla açılır.').waitFor({ timeout: WAIT_MS });

  const saved = await hubRequest(hub, kiosk.identity, 'GET', '/v1/kiosk/own');
  for (const key of ['kiosk.idle_reset_seconds', 'kiosk.success_seconds', 'kiosk.pickup_name_mode', 'kiosk.table_tent', 'kiosk.slip_footer']) {
    assert.equal(saved.settings[key].own, null, `${key} follows the store`);
  }
  assert.equal(saved.settings['kiosk.staff_pin'].own, TECH_PIN, 'the PIN the screen never saw stays');
  const slide = saved.own.slides.at(-1);
  assert.match(slide, /^\/v1\/assets\/[0-9a-f]{64}$/);

  await leave();
  await waitFor('the picture in the welcome loop', async () => {
    const sources = await page().locator('img.k-slide').evaluateAll((images) => images.map((img) => img.getAttribute('src')));
    return sources.some((src) => src?.endsWith(slide));
  }, LIVE_WAIT_MS);
});

test('the Z waits while a payment runs; taken with the hub away it is queued and reaches the hub once', { timeout: 300_000 }, async () => {
  const bridge = (route, method = 'GET') => fetch(`${hub.bridgeUrl}/dev/${route}`, { method, headers: { authorization: 'Bearer' } }).then((r) => r.json());
  await bridge('hold-next-sale', 'POST');
  await coreCall(kiosk.device, 'kiosk.add', { item: { productId: await productId('Ayran'), quantity: 1 } });
  const paying = coreCall(kiosk.device, 'kiosk.payByCard', { paymentType: 'CARD' });
  await waitFor('the sale held on the register', async () => (await bridge('held')).held === 1);

  await signIn('1111');
  await button('Gün sonu (Z raporu)').click();
  await page().getByRole('alert').filter({ hasText: 'Sonucu belli olmayan ödeme var. Önce kasada çözülmeli; gün sonu alınamaz.' }).waitFor({ timeout: WAIT_MS });
  assert.equal(await button('Z raporunu al').isDisabled(), true);
  assert.match((await coreCall(kiosk.device, 'kiosk.zReport')).message, /^Sonucu belli olmayan ödeme var/, 'the core refuses it too');
  await bridge('release', 'POST');
  assert.equal((await paying).ok, true);
  await leave();

  await useRegister({ kind: 'NONE' });
  await hub.stop();
  await signIn('1111');
  await button('Gün sonu (Z raporu)').click();
  const take = button('Z raporunu al');
  await waitFor('the Z button', async () => !(await take.isDisabled()));
  await take.click();
  await page().getByRole('heading', { name: 'Gün sonu tamam' }).waitFor({ timeout: WAIT_MS * 2 });
  await page().getByText("Hub'a ulaşılamadı; Z kioskta saklandı, bağlantı gelince gönderilecek.").waitFor();
  await leave();

  hub = await startDevhub(root, { bridgePort, port: hubPort });
  // Only this kiosk takes a Z in this store.
  await waitFor('the queued Z on the hub', async () => Number(await hubSql('SELECT COUNT(*) FROM z_reports')) >= 1, Z_RETRY_WAIT_MS);
  await restartKiosk(); // a start sends what is still queued: nothing is
  await new Promise((wake) => setTimeout(wake, 3000));
  assert.equal(Number(await hubSql('SELECT COUNT(*) FROM z_reports')), 1, 'the Z reached the hub once');
});

test("the Pavo's reports: paired from the settings, listed, summed up and printed on the kiosk's printer", { timeout: 180_000 }, async () => {
  await useRegister({ kind: 'PAVO', host: '192.168.1.70', port: 4567, receiptWidth: '80mm' });
  await signIn(TECH_PIN);
  await button('Ayarlar').click();
  await page().locator('.s-nav-item', { hasText: 'Pavo ya da Inpos' }).click();
  await button("Eşleştir (Pavo'da onaylayın)").click();
  await page().getByRole('status').filter({ hasText: /^Eşleşti: / }).waitFor({ timeout: WAIT_MS * 2 });
  await button('Bağlantıyı dene').click();
  await page().getByRole('status').filter({ hasText: 'Pavo bağlı' }).waitFor({ timeout: WAIT_MS });
  await button('Geri').click();

  await button('X raporu').click();
  await page().getByRole('status').filter({ hasText: 'X raporu yazarkasadan alındı.' }).waitFor({ timeout: WAIT_MS * 2 });
  await button('Yazarkasa raporları').click();
  await button('Tümü (X dahil)').click();
  const row = page().locator('.s-list-row').first();
  await row.waitFor({ timeout: WAIT_MS * 2 });
  assert.match(await row.textContent(), /ödeme · /);
  await row.click();
  const summary = page().getByRole('region', { name: 'Rapor özeti' });
  await summary.getByText(/^X raporu · /).waitFor({ timeout: WAIT_MS });
  await summary.getByRole('button', { name: 'Yazdır' }).click();
  await page().getByRole('status').filter({ hasText: 'Rapor yazıcıya gönderildi.' }).waitFor({ timeout: WAIT_MS * 2 });
  const jobs = await hubSql(`SELECT COUNT(*) FROM print_jobs WHERE deviceId = '${kiosk.identity.deviceId}' AND label = 'Yazarkasa raporu'`);
  assert.equal(Number(jobs), 1);
  await leave();
  await useRegister({ kind: 'NONE' });
});

test('five wrong PINs lock the staff area, also across a restart; no PIN is in any answer or log line', { timeout: 150_000 }, async () => {
  await signIn('0000', null);
  for (let i = 0; i < 4; i++) {
    await page().getByRole('alert').waitFor({ timeout: WAIT_MS });
    for (const digit of '0000') await button(digit).click();
    await button('Tamam').click();
  }
  await page().getByRole('alert').filter({ hasText: /^Çok fazla hatalı deneme\. \d+ sn bekleyin\.$/ }).waitFor({ timeout: WAIT_MS });
  await button('Vazgeç').click();
  await restartKiosk();
  const access = await coreCall(kiosk.device, 'kiosk.staffAccess');
  assert.ok(access.lockedSeconds > 0, 'the restarted kiosk is still locked');
  assert.match((await coreCall(kiosk.device, 'kiosk.signIn', { pin: TECH_PIN })).message, /^Çok fazla hatalı deneme/);

  for (const frame of kiosk.frames) {
    for (const pin of [TECH_PIN, '"1111"', '"1234"']) assert.ok(!frame.includes(pin), `the screen received ${pin} in ${frame.slice(0, 200)}`);
  }
  const logs = await waitFor('the kiosk log on the hub', async () => {
    const text = await hubSql(`SELECT * FROM logs WHERE deviceId = '${kiosk.identity.deviceId}'`);
    return text.includes('Personel menüsü açıldı') && text;
  }, LIVE_WAIT_MS);
  for (const pin of [TECH_PIN, '1111', '1234']) assert.ok(!logs.includes(pin), `a log line names ${pin}`);
  assert.deepEqual(kiosk.problems, []);
});
