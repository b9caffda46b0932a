// The kitchen display, the pass and the order board as a kitchen and its guests meet them: a
// counter (cashier Ayşe Demir, 1111; manager Mehmet Yılmaz, 1234), a kitchen display on the
// "MUTFAK" station, a second one at the pass and a board, all on one development hub with the
// demo store. Only all-day items are sold, so the tests pass at any hour.
//
// KUVEL_SCREENSHOTS=folder also saves the kitchen display and the board there (docs/kitchen.png,
// docs/board.png come from it).
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { openBrowser, openCounter, startDevhub, startDevice, WAIT_MS } from './harness.mjs';
import { hubTool } from './hub_tool.mjs';

const KITCHEN_STATION = '0192f5a0-de30-7000-8000-000000000601'; // the demo store's "MUTFAK"
const WALL = { width: 1280, height: 800 };
const LARGE_WALL = { width: 1920, height: 1080 };

let root;
let hub;
let tool;
let counter;
let kitchen; // the kitchen display, on MUTFAK
let pass; // the second kitchen display, at the pass
let board;
const closing = [];

/** A kitchen display or board paired with `code`, open at `size`; it counts the tones it plays. */
async function wallScreen(name, code, size) {
  const folder = path.join(root, name);
  const device = await startDevice(folder, ['--pair', code, '--cloud', hub.base, '--hub', hub.base, '--name', name]);
  const browser = await openBrowser(folder);
  closing.push(async () => {
    await browser.context.close();
    await device.stop();
  });
  await browser.context.addInitScript(() => {
    window.__tones = 0;
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      createOscillator() {
        const oscillator = super.createOscillator();
        const start = oscillator.start.bind(oscillator);
        oscillator.start = (...args) => {
          window.__tones += 1;
          return start(...args);
        };
        return oscillator;
      }
    };
  });
  const { page } = browser;
  await page.setViewportSize(size);
  await page.goto(device.url, { timeout: WAIT_MS });
  return { page, problems: browser.problems };
}

before(async () => {
  root = await mkdtemp(path.join(os.tmpdir(), 'kuvel-kitchen-e2e-'));
  // Every start of the demo hub issues fresh codes into the same store: two kitchen displays.
  const first = await startDevhub(root);
  const spareKitchen = first.codes.KDS;
  await first.stop();
  hub = await startDevhub(root);
  tool = await hubTool(hub.base, hub.codes.WAITER_HANDHELD);
  // A station whose tickets only print, set up before the displays read the kitchen context.
  const oven = await tool.request('POST', '/v1/printing/station', { name: 'Fırın', stationType: 'PREP', outputMode: 'PRINTER', routeIds: [] });
  await tool.request('POST', '/v1/printing/stations', { stationId: oven.id, primaryPrinterId: 'demo-printer-kitchen' });

  counter = await openCounter(path.join(root, 'Kasa'), hub, hub.codes.POS, 'Kasa', { width: 1366, height: 800 });
  closing.push(() => counter.close());
  await counter.signIn('1111');
  kitchen = await wallScreen('Mutfak', hub.codes.KDS, WALL);
  pass = await wallScreen('Pas', spareKitchen, LARGE_WALL);
  board = await wallScreen('Pano', hub.codes.ORDER_STATUS_BOARD, LARGE_WALL);
});

after(async () => {
  for (const close of closing.reverse()) await close();
  await hub?.stop();
  if (root) await rm(root, { recursive: true, force: true });
});

const cashier = () => counter.page;
const line = (name) => cashier().locator(`.c-ticket .c-line[data-line="${name}"]`);
const notice = (text) => cashier().locator('.c-notice').filter({ hasText: text }).waitFor({ timeout: WAIT_MS });
const lane = (page, name) => page.getByRole('region', { name, exact: true });
const card = (scope, number) => scope.getByRole('article', { name: `Sipariş ${number}`, exact: true });
const tones = (page) => page.evaluate(() => window.__tones);

/** Sells `names` on a new check and answers its number. */
async function newCheck(names) {
  const page = cashier();
  const close = page.locator('.c-ticket').getByRole('button', { name: 'Kapat' });
  if (await close.count()) await close.click();
  await page.getByRole('heading', { name: 'Yeni adisyon' }).waitFor({ timeout: WAIT_MS });
  for (const name of names) {
    await page.getByLabel('Ürün ara').fill(name);
    await page.getByRole('button', { name, exact: true }).and(page.locator('.c-tile')).click();
    await line(name).waitFor({ timeout: WAIT_MS });
  }
  await page.getByLabel('Ürün ara').fill('');
  return Number((await page.locator('.c-ticket h2').textContent()).replace('Adisyon #', ''));
}

async function sendToKitchen(count) {
  await cashier().getByRole('button', { name: `Mutfağa gönder (${count})` }).click();
  await notice(`${count} ürün mutfağa gönderildi`);
}

/** Buttons whose label does not fit. */
const clippedButtons = (page) =>
  page.evaluate(() => [...document.querySelectorAll('button')].filter((b) => b.offsetParent && b.scrollWidth > b.clientWidth + 1).map((b) => b.textContent));

test('the picker lists the hub\'s stations; a printer-only one gets its own page', { timeout: 120_000 }, async () => {
  const page = kitchen.page;
  await page.getByRole('heading', { name: 'Bu ekran hangi istasyon?' }).waitFor({ timeout: WAIT_MS * 2 });
  for (const name of ['BAR', 'Fırın', 'MUTFAK', 'SERVİS', 'TATLI', 'Expo · teslim']) await page.getByRole('button', { name, exact: true }).waitFor();

  await page.getByRole('button', { name: 'Fırın', exact: true }).click();
  await page.getByRole('heading', { name: 'Fırın: yalnız yazıcı' }).waitFor({ timeout: WAIT_MS * 2 });
  await page.getByText(/fiş yazıcısına gidiyor/).waitFor();
  await page.getByRole('button', { name: 'Başka istasyon seç' }).click();
  await page.getByRole('button', { name: 'MUTFAK', exact: true }).click({ timeout: WAIT_MS * 2 });
  await page.getByRole('heading', { name: 'MUTFAK' }).waitFor({ timeout: WAIT_MS * 2 });
  await lane(page, 'Hazırlanacak').getByText('Bekleyen sipariş yok').waitFor();
  await page.getByText('Hub bağlı').waitFor({ timeout: WAIT_MS });

  await pass.page.getByRole('button', { name: 'Expo · teslim' }).click({ timeout: WAIT_MS * 2 });
  await pass.page.getByRole('heading', { name: 'EXPO · TESLİM' }).waitFor({ timeout: WAIT_MS * 2 });
  for (const size of [WALL, LARGE_WALL]) {
    await page.setViewportSize(size);
    assert.deepEqual(await clippedButtons(page), [], `no clipped label at ${size.width} × ${size.height}`);
  }
  await page.setViewportSize(WALL);
});

test('a round appears only at its station; "Başla" then "Hazır" move it and the counter shows its state', { timeout: 120_000 }, async () => {
  const page = kitchen.page;
  const number = await newCheck(['Mercimek Çorbası', 'Ayran']);
  await sendToKitchen(2);

  const ticket = card(lane(page, 'Hazırlanacak'), number);
  await ticket.getByText('1 Mercimek Çorbası').waitFor({ timeout: WAIT_MS });
  assert.equal(await ticket.getByText('Ayran').count(), 0, 'the bar\'s item stays at the bar');
  assert.equal(await ticket.getAttribute('data-level'), 'NORMAL');
  await ticket.getByText('Gel-al').waitFor();

  await ticket.getByRole('button', { name: 'Hazırlamaya başla' }).click();
  const started = card(lane(page, 'Hazırlanıyor'), number);
  await started.waitFor({ timeout: WAIT_MS });
  await line('Mercimek Çorbası').filter({ hasText: 'Mutfakta' }).waitFor({ timeout: WAIT_MS });
  await started.getByRole('button', { name: 'Hazır' }).click();
  await started.waitFor({ state: 'detached', timeout: WAIT_MS });
  await line('Mercimek Çorbası').filter({ hasText: 'Hazır' }).waitFor({ timeout: WAIT_MS * 2 });

  // The history panel lists it, and its detail can call it back to the kitchen.
  await page.getByRole('button', { name: 'Hazırlananlar' }).click();
  const history = page.getByRole('complementary', { name: 'Hazırlananlar' });
  await history.getByRole('button', { name: new RegExp(`^#${number} `) }).click();
  const detail = page.getByRole('dialog', { name: `Sipariş ${number} ayrıntısı` });
  await detail.getByText('1 × Mercimek Çorbası').waitFor();
  await detail.getByRole('button', { name: 'Mutfağa geri çağır' }).click();
  await card(lane(page, 'Hazırlanıyor'), number).waitFor({ timeout: WAIT_MS });
  await card(lane(page, 'Hazırlanıyor'), number).getByRole('button', { name: 'Hazır' }).click();
  await card(page, number).waitFor({ state: 'detached', timeout: WAIT_MS });
  await page.getByRole('button', { name: 'Hazırlananlar' }).click();
  assert.deepEqual(kitchen.problems, []);
});

test('a second round shows "EK 2", a kitchen note its box, and two tickets in one update play one tone', { timeout: 120_000 }, async () => {
  const page = kitchen.page;
  const number = await newCheck(['Mercimek Çorbası']);
  await sendToKitchen(1);
  await card(page, number).waitFor({ timeout: WAIT_MS });
  await cashier().getByLabel('Ürün ara').fill('Kaşarlı Tost');
  await cashier().getByRole('button', { name: 'Kaşarlı Tost', exact: true }).and(cashier().locator('.c-tile')).click();
  await cashier().getByLabel('Ürün ara').fill('');
  await sendToKitchen(1);
  const second = lane(page, 'Hazırlanacak').getByRole('article', { name: `Sipariş ${number}`, exact: true }).filter({ hasText: 'EK 2' });
  await second.getByText('Kaşarlı Tost').waitFor({ timeout: WAIT_MS });

  await cashier().locator('.c-ticket').getByRole('button', { name: 'Not', exact: true }).click();
  const sheet = cashier().getByRole('dialog', { name: 'Adisyon notu' });
  await sheet.getByLabel('Not').fill('Acısız olsun');
  await sheet.getByRole('button', { name: 'Mutfağa gönder' }).click();
  await notice('Not mutfağa gönderildi');
  await second.getByRole('list', { name: 'Mutfağa notlar' }).getByText(/NOT Acısız olsun \d\d:\d\d/).waitFor({ timeout: WAIT_MS });

  // Two items of one check, each on a ticket of its own, arrive in one update: one tone.
  const before = await tones(page);
  const apart = await newCheck(['Mercimek Çorbası', 'Kaşarlı Tost']);
  await tool.sendLinesApart(apart, KITCHEN_STATION, 2);
  await page.getByRole('article', { name: `Sipariş ${apart}`, exact: true }).nth(1).waitFor({ timeout: WAIT_MS });
  await page.waitForTimeout(1500); // a second look at the same tickets must stay silent
  assert.equal((await tones(page)) - before, 1);
});

test('a check merged into another still shows its open tickets at the station and at the pass', { timeout: 120_000 }, async () => {
  const merged = await newCheck(['Mercimek Çorbası']);
  await sendToKitchen(1);
  const into = await newCheck(['Ayran']);
  await sendToKitchen(1);
  await tool.merge(merged, into);
  await cashier().locator('.c-ticket .c-line[data-line="Mercimek Çorbası"]').waitFor({ timeout: WAIT_MS * 2 });

  await card(lane(kitchen.page, 'Hazırlanacak'), merged).getByText('1 Mercimek Çorbası').waitFor({ timeout: WAIT_MS });
  await card(lane(pass.page, 'Hazırlanıyor'), merged).getByText('MUTFAK').waitFor({ timeout: WAIT_MS });
  await board.page.getByRole('region', { name: 'Hazırlanıyor' }).getByText(String(into), { exact: true }).waitFor({ timeout: WAIT_MS });
  assert.equal(await board.page.getByText(String(merged), { exact: true }).count(), 0, 'the board never shows a voided check');
});

test('the board shows a number while it is prepared and when ready, drops it once served, and never a voided check', { timeout: 120_000 }, async () => {
  const preparing = board.page.getByRole('region', { name: 'Hazırlanıyor' });
  const ready = board.page.getByRole('region', { name: 'Hazır · Teslim alabilirsiniz' });
  const number = await newCheck(['Mercimek Çorbası']);
  await sendToKitchen(1);
  await preparing.getByText(String(number), { exact: true }).waitFor({ timeout: WAIT_MS });

  await card(kitchen.page, number).getByRole('button', { name: 'Hazırlamaya başla' }).click({ timeout: WAIT_MS });
  await card(lane(kitchen.page, 'Hazırlanıyor'), number).getByRole('button', { name: 'Hazır' }).click({ timeout: WAIT_MS });
  await ready.getByText(String(number), { exact: true }).waitFor({ timeout: WAIT_MS });
  assert.equal(await preparing.getByText(String(number), { exact: true }).count(), 0);

  const handOver = card(lane(pass.page, 'Hazır'), number);
  await handOver.getByRole('button', { name: 'Teslim edildi' }).click({ timeout: WAIT_MS });
  await ready.getByText(String(number), { exact: true }).waitFor({ state: 'detached', timeout: WAIT_MS });

  const voided = await newCheck(['Mercimek Çorbası']);
  await sendToKitchen(1);
  await preparing.getByText(String(voided), { exact: true }).waitFor({ timeout: WAIT_MS });
  await cashier().locator('.c-check-actions').getByRole('button', { name: 'İptal' }).click();
  const approval = cashier().getByRole('dialog', { name: 'Müdür onayı' });
  for (const digit of '1234') await approval.getByRole('button', { name: digit, exact: true }).click();
  await approval.getByRole('button', { name: 'Giriş' }).click();
  await notice('Hesap iptal edildi');
  await preparing.getByText(String(voided), { exact: true }).waitFor({ state: 'detached', timeout: WAIT_MS });
  await card(kitchen.page, voided).waitFor({ state: 'detached', timeout: WAIT_MS });
  assert.deepEqual(board.problems, []);
  assert.deepEqual(pass.problems, []);
});

test('done marks survive a reload of the kitchen display', { timeout: 120_000 }, async () => {
  const page = kitchen.page;
  const number = await newCheck(['Mercimek Çorbası', 'Kaşarlı Tost']);
  await sendToKitchen(2);
  const item = card(page, number).getByRole('button', { name: /^1 Mercimek Çorbası/ });
  await item.click({ timeout: WAIT_MS });
  await card(page, number).getByRole('button', { name: /^1 Mercimek Çorbası/, pressed: true }).waitFor({ timeout: WAIT_MS });
  await page.reload();
  await card(page, number).getByRole('button', { name: /^1 Mercimek Çorbası/, pressed: true }).waitFor({ timeout: WAIT_MS * 2 });
  assert.equal(await card(page, number).getByRole('button', { name: /^1 Kaşarlı Tost/, pressed: true }).count(), 0);

  if (process.env.KUVEL_SCREENSHOTS) {
    const folder = process.env.KUVEL_SCREENSHOTS;
    await page.getByRole('button', { name: 'Toplam' }).click();
    await page.screenshot({ path: path.join(folder, 'kitchen.png') });
    await page.getByRole('button', { name: 'Toplam' }).click();
    // One order ready for pick-up, so the board shows both sides.
    await card(page, number).getByRole('button', { name: 'Hazırlamaya başla' }).click();
    await card(lane(page, 'Hazırlanıyor'), number).getByRole('button', { name: 'Hazır' }).click({ timeout: WAIT_MS });
    await board.page.getByRole('region', { name: 'Hazır · Teslim alabilirsiniz' }).getByText(String(number), { exact: true }).waitFor({ timeout: WAIT_MS });
    await board.page.screenshot({ path: path.join(folder, 'board.png') });
  }
  assert.deepEqual(kitchen.problems, []);
});
