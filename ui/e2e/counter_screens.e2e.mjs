// The counter as a cashier in a busy café uses it all day, at the two commonest panel sizes, against
// a development hub with the demo store (cashier Ayşe Demir, 1111). The demo counter has no fiscal
// register: it takes cash only.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { counterWorld, WAIT_MS } from './harness.mjs';

const SIZES = [
  { width: 1366, height: 800 },
  { width: 1024, height: 768 },
];
const COMMON_SALE_MAX_TAPS = 8;

let world;
let page;
let problems;

before(async () => {
  world = await counterWorld('kuvel-counter-screens-e2e-', SIZES[1]);
  ({ page, problems } = world.counter);
  assert.deepEqual(await clippedButtons(), [], 'the sign-in PIN pad shows "Giriş" whole');
  await world.counter.signIn('1111');
});

after(async () => {
  await world?.stop();
});

const notice = (text) => page.locator('.c-notice').filter({ hasText: text }).waitFor({ timeout: WAIT_MS });
const tile = (name) => page.getByRole('button', { name, exact: true }).and(page.locator('.c-tile'));
const line = (name) => page.locator(`.c-ticket .c-line[data-line="${name}"]`);
const sheet = (name) => page.getByRole('region', { name: `Satır: ${name}` });
const chip = (name) => page.getByRole('navigation', { name: 'Kategoriler' }).getByRole('button', { name, exact: true });
const method = (name) => page.locator('.c-method').filter({ hasText: name });
const payButton = () => page.getByRole('button', { name: /^Ödemeyi al · / });

/** Adds each product by typing its name into the search field and tapping its tile. */
async function sell(names) {
  for (const name of names) {
    const before = await line(name).count();
    await page.getByLabel('Ürün ara').fill(name);
    await tile(name).click();
    await page.waitForFunction(([n, count]) => document.querySelectorAll(`.c-ticket .c-line[data-line="${n}"]`).length > count, [name, before], {
      timeout: WAIT_MS,
    });
  }
  await page.getByLabel('Ürün ara').fill('');
}

/** Back to "Yeni adisyon": a check of unsent lines is cancelled after its one question. */
async function noCheck() {
  const heading = page.getByRole('heading', { name: 'Yeni adisyon' });
  await page.waitForFunction(() => document.querySelector('.c-ticket-empty, .c-check-actions') !== null, null, { timeout: WAIT_MS });
  if (await heading.isVisible()) return;
  await page.locator('.c-check-actions').getByRole('button', { name: 'İptal' }).click();
  const ask = page.getByRole('dialog', { name: 'Adisyon iptali' });
  await ask.getByText('Adisyon iptal edilsin mi?').waitFor({ timeout: WAIT_MS });
  await ask.getByRole('button', { name: 'İptal et' }).click();
  await heading.waitFor({ timeout: WAIT_MS });
}

/** Visible buttons whose label is wider than the button (cut off or scrolling sideways). */
function clippedButtons() {
  return page.evaluate(() =>
    [...document.querySelectorAll('button')]
      .filter((button) => button.offsetWidth > 0 && button.closest('[aria-hidden="true"]') === null)
      .filter((button) => button.scrollWidth > button.clientWidth + 1 || button.scrollHeight > button.clientHeight + 1)
      .map((button) => `${button.textContent?.trim()} (${button.scrollWidth} > ${button.clientWidth})`),
  );
}

/** Whether `locator` lies wholly on the screen, inside its scrolling list, and is not covered. */
async function inView(locator) {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    if (box.width === 0 || box.top < 0 || box.left < 0 || box.bottom > window.innerHeight + 0.5 || box.right > window.innerWidth + 0.5) return false;
    for (let parent = element.parentElement; parent; parent = parent.parentElement) {
      if (!['auto', 'scroll', 'hidden'].includes(getComputedStyle(parent).overflowY)) continue;
      const frame = parent.getBoundingClientRect();
      if (box.top < frame.top - 0.5 || box.bottom > frame.bottom + 0.5) return false;
    }
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return hit !== null && (hit === element || element.contains(hit));
  });
}

/** A tap where the control is now, as a finger would: it must be on screen and uncovered. */
async function tapInPlace(locator, what) {
  await locator.waitFor({ timeout: WAIT_MS });
  assert.ok(await inView(locator), `${what} is on the screen without scrolling`);
  const box = await locator.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

/** A finger held on the control until the dialog it opens is there. */
async function holdInPlace(locator, what, opens) {
  assert.ok(await inView(locator), `${what} is on the screen without scrolling`);
  const box = await locator.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await opens.waitFor({ timeout: WAIT_MS });
  await page.mouse.up();
}

for (const size of SIZES) {
  describe(`at ${size.width} × ${size.height}`, () => {
    before(async () => {
      await page.setViewportSize(size);
      await noCheck();
    });

    test('each line\'s sheet starts fresh: a note typed on one line lands on no other', { timeout: 120_000 }, async () => {
      await sell(['Kaşarlı Tost', 'Türk Kahvesi 250 g']);
      await line('Kaşarlı Tost').click();
      await sheet('Kaşarlı Tost').getByRole('button', { name: 'Not', exact: true }).click();
      await sheet('Kaşarlı Tost').getByLabel('Not', { exact: true }).fill('Az pişmiş, ikiye kesilsin');

      await line('Türk Kahvesi 250 g').click();
      const coffee = sheet('Türk Kahvesi 250 g');
      await coffee.waitFor({ timeout: WAIT_MS });
      assert.equal(await sheet('Kaşarlı Tost').count(), 0, 'one sheet at a time');
      assert.equal(await coffee.getByLabel('Not', { exact: true }).count(), 0, 'the sheet opens on its first page');
      await coffee.getByRole('button', { name: 'Not', exact: true }).click();
      assert.equal(await coffee.getByLabel('Not', { exact: true }).inputValue(), '');

      // A discount typed for one line does not carry over either.
      await coffee.getByRole('button', { name: 'Kapat' }).click();
      await line('Kaşarlı Tost').click();
      await sheet('Kaşarlı Tost').getByRole('button', { name: 'İndirim', exact: true }).click();
      await sheet('Kaşarlı Tost').getByLabel('Tutar (₺)').fill('15');
      await line('Türk Kahvesi 250 g').click();
      await coffee.getByRole('button', { name: 'İndirim', exact: true }).click();
      assert.equal(await coffee.getByLabel('Tutar (₺)').inputValue(), '');
      await coffee.getByRole('button', { name: 'Kapat' }).click();

      assert.equal(await page.locator('.c-line').filter({ hasText: 'Not:' }).count(), 0, 'no line has a note');

      // "+" and "−" change the quantity in place and keep the sheet; "−" at one piece offers to void.
      await line('Kaşarlı Tost').click();
      const toast = sheet('Kaşarlı Tost');
      await toast.getByRole('button', { name: 'Bir arttır' }).click();
      await toast.getByLabel('Adet').filter({ hasText: '2' }).waitFor({ timeout: WAIT_MS });
      await line('Kaşarlı Tost').filter({ hasText: '300,00 ₺' }).waitFor();
      await toast.getByRole('button', { name: 'Bir azalt' }).click();
      await toast.getByLabel('Adet').filter({ hasText: '1' }).waitFor({ timeout: WAIT_MS });
      await toast.getByRole('button', { name: 'Bir azalt' }).click();
      await toast.getByText('Ürün adisyondan çıkar.').waitFor({ timeout: WAIT_MS });
      await toast.getByRole('button', { name: 'Kapat' }).click();
      await noCheck();
    });

    test('a barcode scanned after a tile tap adds the scanned product once', { timeout: 120_000 }, async () => {
      await chip('Soğuk İçecekler').click();
      await tile('Ayran').click();
      await line('Ayran').waitFor({ timeout: WAIT_MS });
      // The scanner types into whatever the page gives its keys, ending with Enter.
      await page.keyboard.type('8690000100019');
      await page.keyboard.press('Enter');
      await line('Türk Kahvesi 250 g').waitFor({ timeout: WAIT_MS });
      assert.equal(await line('Ayran').count(), 1, 'the tile was not tapped again');
      assert.equal(await line('Türk Kahvesi 250 g').count(), 1);

      // After a dialog, too; an unknown code is named; a search with several matches stays.
      await page.keyboard.type('8690000999999');
      await page.keyboard.press('Enter');
      await notice('Ürün bulunamadı: 8690000999999');
      await page.getByLabel('Ürün ara').fill('tost');
      await page.keyboard.press('Enter');
      await notice(/"tost" için \d+ ürün var/);
      assert.equal(await page.getByLabel('Ürün ara').inputValue(), 'tost');
      assert.ok((await page.locator('.c-tile').count()) > 1, 'the matches are listed');
      await page.getByLabel('Ürün ara').fill('');
      await noCheck();
    });

    test('with 30 lines the total, "Öde", the last line and a line\'s sheet are in view', { timeout: 180_000 }, async () => {
      await chip('Soğuk İçecekler').click();
      for (let n = 1; n <= 30; n += 1) {
        await tile('Ayran').click();
        await page.waitForFunction((count) => document.querySelectorAll('.c-ticket .c-line').length === count, n, { timeout: WAIT_MS });
      }
      const rows = page.locator('.c-ticket .c-line');
      assert.ok(await inView(rows.last()), 'the last added line is in view');
      assert.ok(await inView(page.getByTestId('due')), 'the total is in view');
      assert.ok(await inView(page.getByRole('button', { name: 'Öde 1.200,00 ₺' })), '"Öde" is in view');
      assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0, 'the page itself does not scroll');

      await rows.last().click();
      const opened = page.locator('.c-sheet');
      await opened.waitFor({ timeout: WAIT_MS });
      assert.ok(await inView(opened.getByRole('button', { name: 'İptal' })), 'the last line\'s sheet is on the screen');
      await rows.first().scrollIntoViewIfNeeded();
      await rows.first().click();
      await page.waitForFunction(() => document.querySelector('.c-line-on') === document.querySelector('.c-ticket .c-line'), null, { timeout: WAIT_MS });
      assert.ok(await inView(opened.getByRole('button', { name: 'İptal' })), 'the first line\'s sheet is on the screen');
      assert.ok(await inView(page.getByRole('button', { name: 'Öde 1.200,00 ₺' })), '"Öde" stays in view');
      await opened.getByRole('button', { name: 'Kapat' }).click();
      await noCheck();
    });

    test('a çay is one tap; option chips show their price and a group its free choices', { timeout: 120_000 }, async () => {
      await chip('Sıcak İçecekler').click();
      await tile('Çay').click();
      await line('Çay').filter({ hasText: 'Normal' }).waitFor({ timeout: WAIT_MS });
      assert.equal(await page.getByRole('dialog').count(), 0, 'nothing had to be chosen');

      const cay = page.getByRole('dialog', { name: 'Çay' });
      await tile('Çay').click({ button: 'right' }); // a long press
      await cay.getByRole('button', { name: 'Duble +15,00 ₺' }).waitFor({ timeout: WAIT_MS });
      await page.keyboard.press('Escape');
      await cay.waitFor({ state: 'detached', timeout: WAIT_MS });

      await chip('Tostlar').click();
      const toast = page.getByRole('dialog', { name: 'Kaşarlı Tost' });
      await tile('Kaşarlı Tost').click({ button: 'right' });
      await toast.getByText('Soslar · en çok 3 · 1 seçim ücretsiz').waitFor({ timeout: WAIT_MS });
      await toast.getByRole('button', { name: 'Ketçap +5,00 ₺' }).waitFor();
      await page.mouse.click(5, size.height - 60); // outside the dialog
      await toast.waitFor({ state: 'detached', timeout: WAIT_MS });
      await noCheck();
    });

    test('the change of a cash payment stays on screen until the next product tap', { timeout: 120_000 }, async () => {
      await sell(['Ayran', 'Ayran']);
      await chip('Tostlar').click();
      const toast = page.getByRole('dialog', { name: 'Kaşarlı Tost' });
      await tile('Kaşarlı Tost').click({ button: 'right' });
      await toast.getByRole('button', { name: /^Mayonez/ }).click();
      await toast.getByRole('button', { name: /^Ekle · / }).click();
      await page.getByRole('button', { name: 'Öde 230,00 ₺' }).click();
      await method('Nakit').waitFor({ timeout: WAIT_MS });
      await page.keyboard.type('50000'); // the keyboard's digits reach the keypad
      await page.getByLabel('Girilen tutar').filter({ hasText: '500,00 ₺' }).waitFor({ timeout: WAIT_MS });
      await method('Nakit').click();
      await page.getByTestId('change').filter({ hasText: '270,00 ₺' }).waitFor({ timeout: WAIT_MS });
      await page.getByRole('button', { name: 'Ödemeyi al · 230,00 ₺' }).click();

      const change = page.getByTestId('change-due');
      await change.filter({ hasText: 'Para üstü 270,00 ₺' }).waitFor({ timeout: WAIT_MS });
      assert.equal(await page.locator('.c-statusbar').getByTestId('change-due').count(), 0, 'it is not the timed notice');
      await chip('Soğuk İçecekler').click(); // moving about keeps it
      assert.ok(await change.isVisible());
      await tile('Ayran').click();
      await change.waitFor({ state: 'detached', timeout: WAIT_MS });
      await line('Ayran').waitFor({ timeout: WAIT_MS });
      await noCheck();
    });

    test('on a cash-only counter no card is offered, and a refused tender leaves the view ready for cash in one tap', { timeout: 120_000 }, async () => {
      assert.equal(await page.getByTestId('register-badge').textContent(), 'Yazarkasa yok');
      await sell(['Ayran']);
      await page.getByRole('button', { name: 'Öde 40,00 ₺' }).click();
      await method('Nakit').waitFor({ timeout: WAIT_MS });
      assert.equal(await method('Kredi / banka kartı').count(), 0);
      assert.equal(await method('Yemek kartı').count(), 0);

      // The stand-in refuses anything but cash: a charge to an account.
      await method('Cari (veresiye)').click();
      const chooser = page.getByRole('dialog', { name: 'Veresiye: cari seç' });
      await chooser.getByLabel('Telefon ya da ad').fill('Arslan');
      await chooser.getByRole('listitem').filter({ hasText: 'Arslan Gıda' }).getByRole('button', { name: 'Seç' }).click();
      await payButton().click();
      await page.getByRole('alert').filter({ hasText: 'Yazarkasa ayarlı değil' }).waitFor({ timeout: WAIT_MS });
      const tenders = page.getByRole('list', { name: 'Bu fişin ödemeleri' });
      await tenders.locator('[data-refused="true"]').filter({ hasText: 'Reddedildi' }).waitFor();
      assert.equal(await payButton().isDisabled(), true, '"Ödemeyi al" waits for another tender');

      await method('Nakit').click(); // the one tap
      await page.getByRole('button', { name: 'Ödemeyi al · 40,00 ₺' }).and(page.locator(':enabled')).waitFor({ timeout: WAIT_MS });
      await payButton().click();
      await notice(/^#\d+ ödendi$/);
    });

    test('the common sale (2 ayran, a toast with sauce, exact cash) takes at most 8 taps, none scrolled to, none clipped', { timeout: 180_000 }, async () => {
      await page.getByRole('heading', { name: 'Yeni adisyon' }).waitFor({ timeout: WAIT_MS });
      // Every section is reachable from the one-row header: as a tab, or under "Diğer".
      const bar = page.getByRole('navigation', { name: 'Bölümler' });
      const tabs = await bar.locator(':scope > button').allTextContents();
      const more = bar.getByRole('button', { name: 'Diğer ▾' });
      const under = (await more.count()) > 0 ? (await more.click(), await page.getByRole('menu', { name: 'Diğer bölümler' }).getByRole('menuitem').allTextContents()) : [];
      assert.deepEqual([...tabs, ...under], ['Satış', 'Masalar', 'Paket servis', 'Platformlar', 'İade', 'Cari', 'Vardiya', 'Raporlar', 'Ayarlar']);
      if (under.length > 0) {
        await page.getByLabel('Ürün ara').click(); // a tap elsewhere closes the menu
        await page.getByRole('menu').waitFor({ state: 'detached', timeout: WAIT_MS });
      }
      // Earlier sales put ayran and the toast among the most sold; the quick page holds them.
      await chip('Çok satanlar').click();
      await page.evaluate(() => {
        window.__taps = 0;
        if (window.__countingTaps) return;
        window.__countingTaps = true;
        document.addEventListener('pointerdown', () => (window.__taps += 1), { capture: true });
      });

      await tapInPlace(tile('Ayran'), 'the ayran tile');
      await line('Ayran').waitFor({ timeout: WAIT_MS });
      await tapInPlace(tile('Ayran'), 'the ayran tile');
      await page.waitForFunction(() => document.querySelectorAll('.c-ticket .c-line[data-line="Ayran"]').length === 2, null, { timeout: WAIT_MS });
      const toast = page.getByRole('dialog', { name: 'Kaşarlı Tost' });
      await holdInPlace(tile('Kaşarlı Tost'), 'the toast tile', toast);
      await toast.getByRole('button', { name: /^Ketçap/ }).waitFor();
      assert.deepEqual(await clippedButtons(), [], 'nothing clipped in the options dialog');
      await tapInPlace(toast.getByRole('button', { name: /^Ketçap/ }), 'the sauce');
      await toast.getByRole('button', { name: 'Ekle · 150,00 ₺' }).waitFor({ timeout: WAIT_MS });
      await tapInPlace(toast.getByRole('button', { name: /^Ekle · / }), '"Ekle"');
      await line('Kaşarlı Tost').filter({ hasText: 'Ketçap' }).waitFor({ timeout: WAIT_MS });
      assert.deepEqual(await clippedButtons(), [], 'nothing clipped in the sale view');

      await tapInPlace(page.getByRole('button', { name: 'Öde 230,00 ₺' }), '"Öde"');
      await method('Nakit').waitFor({ timeout: WAIT_MS });
      await tapInPlace(method('Nakit'), '"Nakit"');
      await page.getByRole('button', { name: 'Ödemeyi al · 230,00 ₺' }).and(page.locator(':enabled')).waitFor({ timeout: WAIT_MS });
      assert.deepEqual(await clippedButtons(), [], 'nothing clipped in the payment view');
      await tapInPlace(page.getByRole('button', { name: 'Ödemeyi al · 230,00 ₺' }), '"Ödemeyi al"');
      await notice(/^#\d+ ödendi$/);

      const header = await page.locator('.c-header').boundingBox();
      assert.ok(header.height <= 64, `the header is one row (${header.height} px)`);
      const taps = await page.evaluate(() => window.__taps);
      assert.ok(taps <= COMMON_SALE_MAX_TAPS, `the common sale took ${taps} taps`);
      assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0);
      assert.deepEqual(problems, []);
    });
  });
}
