// Table service as a restaurant meets it: a waiter handheld (waiter Emre Kaya, 2222), the counter
// (cashier Ayşe Demir, 1111) with its "Masalar" section and a kitchen display on the "MUTFAK"
// station, all on one development hub with the demo store. Every flow runs on the phone size and
// again on the tablet size, each on tables of its own. Only all-day items are sold.
//
// KUVEL_SCREENSHOTS=folder also saves the waiter's floor plan and a table's order there
// (docs/waiter-floor.png and docs/waiter-order.png come from it).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { coreCall, deviceIdentity, hubRequest } from './device_link.mjs';
import { openBrowser, openCounter, startDevhub, startDevice, WAIT_MS, waitFor } from './harness.mjs';

const SIZES = [
  { name: 'phone', width: 390, height: 844, tables: ['Masa 1', 'Masa 2', 'Masa 3', 'Masa 4'], counterTable: 'Bahçe 1' },
  { name: 'tablet', width: 768, height: 1024, tables: ['Masa 5', 'Masa 6', 'Masa 7', 'Masa 8'], counterTable: 'Bahçe 2' },
];

let root;
let hub;
let counter;
let waiter; // { device, page, identity }
let kitchen;
const closing = [];

async function typePin(page, pin) {
  for (const digit of pin) await page.getByRole('button', { name: digit, exact: true }).click();
  await page.getByRole('button', { name: 'Giriş' }).click();
}

before(async () => {
  root = await mkdtemp(path.join(os.tmpdir(), 'kuvel-waiter-e2e-'));
  hub = await startDevhub(root);

  counter = await openCounter(path.join(root, 'Kasa'), hub, hub.codes.POS, 'Kasa', { width: 1366, height: 800 });
  closing.push(() => counter.close());
  await counter.signIn('1111');

  const kitchenFolder = path.join(root, 'Mutfak');
  const kitchenDevice = await startDevice(kitchenFolder, ['--pair', hub.codes.KDS, '--cloud', hub.base, '--hub', hub.base, '--name', 'Mutfak']);
  const kitchenBrowser = await openBrowser(kitchenFolder);
  closing.push(async () => {
    await kitchenBrowser.context.close();
    await kitchenDevice.stop();
  });
  kitchen = kitchenBrowser.page;
  await kitchen.setViewportSize({ width: 1280, height: 800 });
  await kitchen.goto(kitchenDevice.url, { timeout: WAIT_MS });
  await kitchen.getByRole('button', { name: 'MUTFAK', exact: true }).click({ timeout: WAIT_MS * 2 });
  await kitchen.getByRole('heading', { name: 'MUTFAK' }).waitFor({ timeout: WAIT_MS * 2 });

  const waiterFolder = path.join(root, 'Garson');
  const device = await startDevice(waiterFolder, ['--pair', hub.codes.WAITER_HANDHELD, '--cloud', hub.base, '--hub', hub.base, '--name', 'Garson 1']);
  await waitFor('the waiter to boot', async () => (await coreCall(device, 'device.state')).screen === 'DEVICE');
  const identity = await deviceIdentity(device);
  // The waiter's checks print on a receipt printer of its own, through the hub.
  await hubRequest(hub, identity, 'POST', '/v1/printing/printers', {
    printer: { name: 'Garson fişi', peripheralType: 'RECEIPT_PRINTER', host: '192.168.1.61', port: 9100, paperWidthMm: 80, deviceId: identity.deviceId, isActive: true },
  });
  const browser = await openBrowser(waiterFolder);
  closing.push(async () => {
    await browser.context.close();
    await device.stop();
  });
  waiter = { device, identity, page: browser.page, problems: browser.problems };
  await waiter.page.setViewportSize(SIZES[0]);
  await waiter.page.goto(device.url, { timeout: WAIT_MS });
  await waiter.page.getByRole('heading', { name: 'Garson' }).waitFor({ timeout: WAIT_MS * 2 });
  await typePin(waiter.page, '2222');
  await waiter.page.getByRole('button', { name: 'Kilitle' }).waitFor({ timeout: WAIT_MS });
  await waiter.page.getByText('Bağlı', { exact: true }).waitFor({ timeout: WAIT_MS * 2 });
});

after(async () => {
  for (const close of closing.reverse()) await close();
  await hub?.stop();
  if (root) await rm(root, { recursive: true, force: true });
});

const w = () => waiter.page;
const table = (page, name) => page.locator(`.f-table[data-table="${name}"]`);
const notice = (page, text) => page.locator('.c-notice').filter({ hasText: text }).waitFor({ timeout: WAIT_MS });
const orderLine = (name) => w().locator(`.w-line[data-line="${name}"]`);
const kitchenCard = (number) => kitchen.getByRole('article', { name: `Sipariş ${number}`, exact: true });
const clippedButtons = (page) =>
  page.evaluate(() => [...document.querySelectorAll('button')].filter((b) => b.offsetParent && b.scrollWidth > b.clientWidth + 1).map((b) => b.textContent));

/** The waiter's own floor, on the area holding `name`. */
async function waiterFloor(name) {
  const back = w().getByRole('button', { name: '‹ Masalar' });
  if (await back.count()) await back.click();
  await w().getByRole('navigation', { name: 'Garson bölümleri' }).getByRole('button', { name: 'Masalar' }).click();
  await w().getByRole('tab', { name: new RegExp(`^${name.startsWith('Bahçe') ? 'Bahçe' : 'Salon'} `) }).click();
  return table(w(), name);
}

async function openTable(name) {
  await (await waiterFloor(name)).click();
  await w().getByRole('region', { name: 'Sipariş' }).getByRole('heading', { name }).waitFor({ timeout: WAIT_MS });
}

/** Adds `name` from the menu's search; `option` is chosen in the options dialog first. */
async function addProduct(name, option) {
  await w().getByRole('tab', { name: 'Menü', exact: true }).click();
  await w().getByLabel('Ürün ara').fill(name);
  await w().locator('.w-product').filter({ hasText: name }).first().click();
  if (option) {
    const dialog = w().getByRole('dialog', { name });
    await dialog.getByRole('button', { name: option, exact: true }).click();
    await dialog.getByRole('button', { name: /^Ekle · / }).click();
  }
  await notice(w(), `${name} eklendi`);
}

async function send(count) {
  await w().getByRole('button', { name: `Mutfağa gönder (${count})` }).click();
  await notice(w(), `${count} ürün mutfağa gönderildi`);
  await w().getByRole('tablist', { name: 'Bölümler' }).waitFor({ timeout: WAIT_MS });
}

/** The display number of the check at `name`, as the waiter's floor shows it. */
async function numberAt(name) {
  const text = await (await waiterFloor(name)).locator('.f-total').textContent();
  return Number(/#(\d+)/.exec(text)[1]);
}

async function counterTables(area) {
  await counter.page.getByRole('button', { name: 'Masalar', exact: true }).click();
  await counter.page.getByRole('tab', { name: new RegExp(`^${area} `) }).click();
}

for (const size of SIZES) {
  const [first, second, free, own] = size.tables;

  test(`${size.name}: an order with options goes to the kitchen, and the counter sees the table busy with its total`, { timeout: 120_000 }, async () => {
    await w().setViewportSize(size);
    await waiterFloor(first);
    assert.equal(await table(w(), first).getAttribute('data-state'), 'free');
    assert.match(await table(w(), first).textContent(), /4 kişi/);
    await openTable(first);
    await w().getByText('Henüz sipariş yok').waitFor();
    await addProduct('Izgara Köfte', 'Bulgur Pilavı');
    await addProduct('Mercimek Çorbası');
    await w().getByRole('tab', { name: /^Adisyon/ }).click();
    await orderLine('Izgara Köfte').filter({ hasText: 'Bulgur Pilavı' }).filter({ hasText: 'Yeni' }).waitFor();
    await send(2);

    const number = await numberAt(first);
    assert.equal(await table(w(), first).getAttribute('data-state'), 'busy');
    assert.match(await table(w(), first).textContent(), /\d+ dk/);
    await counterTables('Salon');
    const atCounter = table(counter.page, first);
    await atCounter.filter({ hasText: `#${number} · 450,00 ₺` }).waitFor({ timeout: WAIT_MS });
    assert.equal(await atCounter.getAttribute('data-state'), 'busy');
    const ticket = kitchenCard(number);
    await ticket.filter({ hasText: 'Izgara Köfte' }).filter({ hasText: /Bulgur/i }).waitFor({ timeout: WAIT_MS * 2 });
    assert.deepEqual(await clippedButtons(w()), [], 'no clipped label on the floor');
  });

  test(`${size.name}: a move onto a busy table and a merge onto a free one are refused; a merge shows live on the counter`, { timeout: 120_000 }, async () => {
    await w().setViewportSize(size);
    await openTable(second);
    await addProduct('Ayran');
    await send(1);

    await w().getByRole('button', { name: 'Masa taşı / birleştir' }).click();
    await w().locator('.w-card').filter({ hasText: first }).getByRole('button', { name: 'Taşı' }).click();
    await w().getByRole('status').filter({ hasText: 'boş bir masa seçin' }).waitFor();
    await table(w(), second).click();
    await notice(w(), `${second} dolu`);
    await w().getByRole('status').filter({ hasText: 'boş bir masa seçin' }).waitFor(); // the pick goes on
    await w().getByRole('button', { name: 'Vazgeç' }).click();

    await w().getByRole('button', { name: 'Masa taşı / birleştir' }).click();
    await w().locator('.w-card').filter({ hasText: second }).getByRole('button', { name: 'Birleştir' }).click();
    await table(w(), free).click();
    await notice(w(), 'Birleştirmek için dolu bir masa seçin');
    await table(w(), first).click();
    await notice(w(), `${first} ile birleştirildi`);

    await counterTables('Salon');
    await table(counter.page, second).and(counter.page.locator('[data-state="free"]')).waitFor({ timeout: WAIT_MS });
    await table(counter.page, first).filter({ hasText: '490,00 ₺' }).waitFor({ timeout: WAIT_MS });
    assert.deepEqual(await clippedButtons(w()), []);
  });

  test(`${size.name}: removing a sent line asks for approval; "Vazgeç" voids nothing`, { timeout: 120_000 }, async () => {
    await w().setViewportSize(size);
    await openTable(first);
    await w().getByRole('tab', { name: /^Adisyon/ }).click();
    await w().getByRole('button', { name: 'Mercimek Çorbası kaldır' }).click();
    const approval = w().getByRole('dialog', { name: 'Müdür onayı' });
    await approval.getByText("Mutfağa giden ürünü iptal için yetkili PIN'i girin.").waitFor({ timeout: WAIT_MS });
    assert.deepEqual(await clippedButtons(w()), [], 'the approval PIN pad fits');
    await approval.getByRole('button', { name: 'Vazgeç' }).click();
    await notice(w(), 'İşlem onaylanmadı.');
    await orderLine('Mercimek Çorbası').filter({ hasText: 'Mutfakta' }).waitFor();
    const checks = await hubRequest(hub, waiter.identity, 'GET', '/v1/checks?scope=STORE');
    const number = Number(/#(\d+)/.exec(await w().locator('.w-order-head').textContent())[1]);
    const onHub = checks.checks.find((c) => c.displayNumber === number);
    assert.equal(onHub.lines.filter((l) => l.name === 'Mercimek Çorbası' && l.status === 'ACTIVE').length, 1, 'nothing voided');
  });

  test(`${size.name}: the check goes to the register only once the kitchen has every line; its printed slip names the store and the table`, { timeout: 120_000 }, async () => {
    await w().setViewportSize(size);
    await openTable(first);
    await addProduct('Ayran');
    await w().getByRole('button', { name: 'Masa işlemleri' }).click();
    const sheet = w().getByRole('dialog', { name: `${first} işlemleri` });
    await sheet.getByRole('button', { name: /Hesabı yazarkasaya gönder/ }).click();
    await notice(w(), 'Önce yeni ürünleri mutfağa gönderin; yazarkasaya giden hesap mutfağa giden siparişle aynı olmalı.');

    const sql = `SELECT COUNT(*) FROM print_jobs WHERE deviceId = '${waiter.identity.deviceId}'`;
    const jobs = async () => Number((await promisify(execFile)('sqlite3', [path.join(hub.data, 'devhub.sqlite'), sql])).stdout.trim());
    const before = await jobs();
    await sheet.getByRole('button', { name: /Adisyon yazdır/ }).click();
    await notice(w(), `${first} adisyonu yazdırıldı`);
    const newest = `SELECT bytes FROM print_jobs WHERE deviceId = '${waiter.identity.deviceId}' AND label = 'Adisyon / sipariş fişi' ORDER BY createdAt DESC LIMIT 1`;
    await waitFor('the slip on the hub', async () => (await jobs()) === before + 1);
    const { stdout } = await promisify(execFile)('sqlite3', [path.join(hub.data, 'devhub.sqlite'), newest]);
    const slip = Buffer.from(stdout.trim(), 'base64').toString('latin1');
    assert.ok(slip.includes('Kuvel Demo Kafe'), 'the store name is on the slip');
    assert.ok(slip.includes(first), 'the table name is on the slip');
    await sheet.getByRole('button', { name: 'Kapat' }).click();
    await send(1);
  });

  test(`${size.name}: "Hazır" raises the waiter's ready badge for its own table only; "Servis edildi" clears it`, { timeout: 150_000 }, async () => {
    await w().setViewportSize(size);
    // The cashier's own table check, made ready too: the waiter does not see it.
    await counterTables('Bahçe');
    await table(counter.page, size.counterTable).click();
    await counter.page.getByLabel('Ürün ara').fill('Mercimek Çorbası');
    await counter.page.getByRole('button', { name: 'Mercimek Çorbası', exact: true }).and(counter.page.locator('.c-tile')).click();
    await counter.page.getByRole('button', { name: 'Mutfağa gönder (1)' }).click();
    await notice(counter.page, '1 ürün mutfağa gönderildi');

    await openTable(own);
    await addProduct('Mercimek Çorbası');
    await send(1);
    const mine = await numberAt(own);
    await counterTables('Bahçe');
    const theirs = Number(/#(\d+)/.exec(await table(counter.page, size.counterTable).locator('.f-total').textContent())[1]);

    for (const number of [theirs, mine]) {
      await kitchenCard(number).getByRole('button', { name: 'Hazırlamaya başla' }).click({ timeout: WAIT_MS * 2 });
      await kitchenCard(number).getByRole('button', { name: 'Hazır', exact: true }).click({ timeout: WAIT_MS });
      await kitchenCard(number).waitFor({ state: 'detached', timeout: WAIT_MS });
    }
    const badge = w().getByTestId('ready-badge');
    await badge.filter({ hasText: /^1$/ }).waitFor({ timeout: WAIT_MS * 2 });
    await table(w(), own).filter({ hasText: 'Servise hazır' }).waitFor({ timeout: WAIT_MS });

    await w().getByRole('navigation', { name: 'Garson bölümleri' }).getByRole('button', { name: /Servise hazır/ }).click();
    const list = w().getByRole('region', { name: 'Servise hazır' });
    const entry = list.locator('.w-card').filter({ hasText: own });
    await entry.filter({ hasText: '1 × Mercimek Çorbası' }).waitFor({ timeout: WAIT_MS });
    assert.equal(await list.locator('.w-card').filter({ hasText: size.counterTable }).count(), 0, "the cashier's table is not the waiter's");
    await entry.getByRole('button', { name: 'Servis edildi' }).click();
    await notice(w(), 'Servis edildi');
    await badge.waitFor({ state: 'detached', timeout: WAIT_MS });
    await list.getByText('Servis bekleyen masa yok.').waitFor({ timeout: WAIT_MS });
    await counterTables('Salon');
    await table(counter.page, own).filter({ hasText: /\d+ dk/ }).waitFor({ timeout: WAIT_MS });
    assert.equal(await table(counter.page, own).getAttribute('data-state'), 'busy');
    assert.deepEqual(waiter.problems, []);
  });
}

test('screenshots of the floor plan and of a table\'s order', { skip: !process.env.KUVEL_SCREENSHOTS, timeout: 60_000 }, async () => {
  await w().setViewportSize(SIZES[0]);
  await waiterFloor('Masa 1');
  await w().screenshot({ path: path.join(process.env.KUVEL_SCREENSHOTS, 'waiter-floor.png') });
  await openTable('Masa 1');
  await w().getByRole('tab', { name: /^Adisyon/ }).click();
  await w().screenshot({ path: path.join(process.env.KUVEL_SCREENSHOTS, 'waiter-order.png') });
});
