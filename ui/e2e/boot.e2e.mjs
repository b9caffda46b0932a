// Boot, pairing and the device settings, in a browser against serve mode and a development hub.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { openBrowser, startDevhub, startDevice, WAIT_MS } from './harness.mjs';

let root;
let hub;

before(async () => {
  root = await mkdtemp(path.join(os.tmpdir(), 'kuvel-boot-e2e-'));
  hub = await startDevhub(root);
});

after(async () => {
  await hub?.stop();
  if (root) await rm(root, { recursive: true, force: true });
});

/** A device (started with `args`) and a browser page on it, both ended after `body`. */
async function withDevice(name, args, body) {
  const folder = path.join(root, name);
  const device = await startDevice(folder, args);
  const browser = await openBrowser(folder);
  try {
    await browser.page.goto(device.url, { timeout: WAIT_MS });
    await body(browser.page, device);
    assert.deepEqual(browser.problems, []);
  } catch (error) {
    error.message += `\n--- device output ---\n${device.output()}`;
    throw error;
  } finally {
    await browser.context.close();
    await device.stop();
  }
}

const heading = (page) => page.locator('h1');

test('a new device pairs with a code from the hub and then shows its type', { timeout: 90_000 }, async () => {
  await withDevice('pairing', [], async (page) => {
    await heading(page).filter({ hasText: 'Cihazı şubeye bağla' }).waitFor({ timeout: WAIT_MS });
    const pair = page.getByRole('button', { name: 'Eşleştir' });
    await page.getByLabel('Eşleştirme kodu').fill('zzzz-9999');
    assert.equal(await page.getByLabel('Eşleştirme kodu').inputValue(), 'ZZZZ9999');
    assert.equal(await pair.isDisabled(), true, 'no name yet');
    await page.getByLabel('Bu cihazın adı').fill('Kasa 2');
    await page.getByText('Bağlantı ayarları (gerekirse)').click();
    await page.getByLabel('Mağaza sunucusu (hub) adresi').fill(`${hub.base}/`);
    await page.getByLabel('Bulut adresi').fill(hub.base);

    await page.getByLabel('Mağaza sunucusu (hub) adresi').fill(hub.base.replace('http://', 'https://'));
    await pair.click();
    await page
      .getByRole('alert')
      .filter({ hasText: "Güvenli (https) hub adresleri bu sürümde desteklenmiyor; hub'ın http:// ile başlayan adresini girin." })
      .waitFor({ timeout: WAIT_MS });
    await page.getByLabel('Mağaza sunucusu (hub) adresi').fill(`${hub.base}/`);

    await pair.click();
    await page.getByRole('alert').filter({ hasText: 'Kod bulunamadı; yönetim panelindeki kodu kontrol edin.' }).waitFor({ timeout: WAIT_MS });

    await page.getByLabel('Eşleştirme kodu').fill(hub.codes.POS);
    await pair.click();
    // A counter opens its own screen: the cashier's sign-in, then the store with its hub link.
    await heading(page).filter({ hasText: /^Kasa$/ }).waitFor({ timeout: WAIT_MS });
    await page.getByText("PIN'inizi girin").waitFor({ timeout: WAIT_MS });
    for (const digit of '1111') await page.getByRole('button', { name: digit, exact: true }).click();
    await page.getByRole('button', { name: 'Giriş' }).click();
    await page.getByText('Kuvel Demo Kafe').waitFor({ timeout: WAIT_MS });
    await page.locator('[data-mode=NORMAL]').waitFor({ timeout: WAIT_MS });
  });
});

test('five corner taps within 2.5 s open the settings, four do not', { timeout: 60_000 }, async () => {
  await withDevice('gesture', [], async (page) => {
    await heading(page).filter({ hasText: 'Cihazı şubeye bağla' }).waitFor({ timeout: WAIT_MS });
    for (let i = 0; i < 4; i++) await page.mouse.click(10, 10);
    await page.waitForTimeout(500);
    assert.equal(await heading(page).textContent(), 'Cihazı şubeye bağla', 'four taps leave the screen as it is');
    await page.mouse.click(20, 30);
    await heading(page).filter({ hasText: 'Cihaz ayarları' }).waitFor({ timeout: WAIT_MS });
    await page.getByText('Cihaz henüz eşleşmedi.').waitFor({ timeout: WAIT_MS });
    assert.equal(await page.getByLabel('Hub adresi').count(), 0, 'no hub field without a pairing');
  });
});

test('a pairing without a hub address boots into the settings, which take the address trimmed', { timeout: 90_000 }, async () => {
  // Paired from the command line against a cloud that gives no hub address.
  await withDevice('no-hub', ['--pair', hub.codes.WAITER_HANDHELD, '--cloud', hub.base, '--name', 'Garson 1'], async (page) => {
    await heading(page).filter({ hasText: 'Cihaz ayarları' }).waitFor({ timeout: WAIT_MS });
    await page.getByText('Şubenin hub adresi tanımlı değil; buraya girin.').waitFor({ timeout: WAIT_MS });
    const save = page.getByRole('button', { name: 'Kaydet ve yeniden başlat' });
    const address = page.getByLabel('Hub adresi');
    assert.equal(await save.isDisabled(), true, 'an empty address');

    await address.fill(`${hub.base}/api`);
    assert.equal(await save.isDisabled(), true, 'a path is refused');
    await address.fill(hub.base.replace('http://', 'https://'));
    assert.equal(await save.isDisabled(), true, 'a hub behind TLS cannot be reached');
    await page.getByText("Güvenli (https) hub adresleri bu sürümde desteklenmiyor; hub'ın http:// ile başlayan adresini girin.").waitFor({ timeout: WAIT_MS });
    await address.fill(`  ${hub.base}/ `);
    assert.equal(await save.isDisabled(), false, 'a closing slash is accepted');

    await save.click();
    // The waiter's sign-in, then its top bar with the live link to the hub.
    await heading(page).filter({ hasText: /^Garson$/ }).waitFor({ timeout: WAIT_MS });
    for (const digit of '2222') await page.getByRole('button', { name: digit, exact: true }).click();
    await page.getByRole('button', { name: 'Giriş' }).click();
    await page.getByText('Bağlı', { exact: true }).waitFor({ timeout: WAIT_MS });

    await page.keyboard.press('Control+Shift+S');
    await heading(page).filter({ hasText: 'Cihaz ayarları' }).waitFor({ timeout: WAIT_MS });
    await page.getByText(`Hub: ${hub.base} · Cihaz no:`).waitFor({ timeout: WAIT_MS });
    assert.equal(await address.inputValue(), hub.base, 'stored without the slash and the spaces');
  });
});
