// The counter's customers, pick-ups and redemptions as a cashier works them, in a browser against
// serve mode and a development hub with the demo store: cashier Ayşe Demir (1111), the demo
// customers (Zeynep Kaya, 1200 points) and the demo gift vouchers.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { counterWorld, WAIT_MS } from './harness.mjs';

let world;
let page;
let problems;

before(async () => {
  world = await counterWorld('kuvel-counter-more-e2e-', { width: 1366, height: 800 });
  ({ page, problems } = world.counter);
  await world.counter.signIn('1111');
});

after(async () => {
  await world?.stop();
});

const notice = (text) => page.locator('.c-notice').filter({ hasText: text }).waitFor({ timeout: WAIT_MS });
const due = () => page.getByTestId('due');

async function sell(names) {
  for (const name of names) {
    await page.getByLabel('Ürün ara').fill(name);
    await page.getByRole('button', { name, exact: true }).and(page.locator('.c-tile')).click();
    await page.locator(`.c-ticket .c-line[data-line="${name}"]`).waitFor({ timeout: WAIT_MS });
  }
  await page.getByLabel('Ürün ara').fill('');
}

async function pickCustomer(dialogName, search, button) {
  const dialog = page.getByRole('dialog', { name: dialogName });
  await dialog.getByLabel('Telefon ya da ad').fill(search);
  await dialog.getByRole('button', { name: button }).click();
}

test('a customer is attached to a check and pays part of it with loyalty points', { timeout: 120_000 }, async () => {
  await sell(['Ayran', 'Kola']);
  await due().filter({ hasText: '100,00 ₺' }).waitFor({ timeout: WAIT_MS });
  await page.getByRole('button', { name: 'Müşteri', exact: true }).click();
  await pickCustomer('Müşteri', 'Zeynep', /^Ev: Şair Nefi Sokak/);
  await notice('Zeynep Kaya adisyona eklendi');
  await page.getByRole('button', { name: 'Müşteri ✓' }).waitFor();
  const block = page.getByLabel('Müşteri bilgisi');
  await block.filter({ hasText: 'Zeynep Kaya' }).filter({ hasText: 'Yeşil kapı' }).waitFor();

  await page.getByRole('button', { name: 'Öde 100,00 ₺' }).click();
  await page.getByTestId('loyalty').filter({ hasText: 'Zeynep Kaya · 1200 puan' }).waitFor({ timeout: WAIT_MS });
  const redeem = page.getByRole('button', { name: /^\d+ puan kullan \(−/ });
  const label = await redeem.textContent();
  const [, points, value] = /^(\d+) puan kullan \(−(.+)\)$/.exec(label);
  await redeem.click();
  await notice(`${points} puan kullanıldı · −${value}`);
  // The balance shown drops by what this check redeemed, though the hub has not booked it yet.
  await page.getByTestId('loyalty').filter({ hasText: `Zeynep Kaya · ${1200 - Number(points)} puan` }).waitFor({ timeout: WAIT_MS });
  const payable = await page.getByTestId('payable').textContent();
  assert.notEqual(payable, '100,00 ₺');
  await page.getByRole('button', { name: 'Nakit Para üstü hesaplanır' }).click();
  await page.getByRole('button', { name: `Ödemeyi al · ${payable}` }).click();
  await notice(/^#\d+ ödendi$/);
  await page.getByRole('heading', { name: 'Yeni adisyon' }).waitFor({ timeout: WAIT_MS });
  assert.deepEqual(problems, []);
});

test('a gift voucher takes 10 % off and the check is paid to the end; a used one is refused', { timeout: 120_000 }, async () => {
  await sell(['Ayran', 'Kola']);
  await page.getByRole('button', { name: 'Öde 100,00 ₺' }).click();
  const code = page.getByLabel('Hediye çeki kodu');
  await code.fill('HC-2026-KMNP-01');
  await page.getByRole('button', { name: 'Çeki kullan' }).click();
  await page.getByRole('alert').filter({ hasText: 'Bu çek daha önce kullanılmış' }).waitFor({ timeout: WAIT_MS });

  await code.fill('HC-2026-YZDE-10');
  await page.getByRole('button', { name: 'Çeki kullan' }).click();
  await notice('Hediye çeki kullanıldı · −10,00 ₺');
  await page.getByTestId('payable').filter({ hasText: '90,00 ₺' }).waitFor({ timeout: WAIT_MS });
  await page.getByRole('button', { name: 'Nakit Para üstü hesaplanır' }).click();
  await page.getByRole('button', { name: 'Ödemeyi al · 90,00 ₺' }).click();
  await notice(/^#\d+ ödendi$/);
});

test('a charge to an account picks the account, makes it the check\'s customer and within its limit becomes a tender', { timeout: 120_000 }, async () => {
  await sell(['Ayran']);
  await page.getByRole('button', { name: 'Öde 40,00 ₺' }).click();
  await page.getByRole('button', { name: 'Cari (veresiye) Cari seçip borcuna yazılır' }).click();
  const chooser = page.getByRole('dialog', { name: 'Veresiye: cari seç' });
  await chooser.getByLabel('Telefon ya da ad').fill('Arslan');
  const row = chooser.getByRole('listitem').filter({ hasText: 'Arslan Gıda' });
  await row.filter({ hasText: 'bakiye yok · limit 1.000,00 ₺' }).waitFor({ timeout: WAIT_MS });
  await row.getByRole('button', { name: 'Seç' }).click();
  const tenders = page.getByRole('list', { name: 'Bu fişin ödemeleri' });
  await tenders.filter({ hasText: /Cari \(veresiye\) · Arslan Gıda.*40,00 ₺/ }).waitFor({ timeout: WAIT_MS });
  await page.getByRole('button', { name: 'Cari (veresiye) Arslan Gıda San. ve Tic. A.Ş. borcuna' }).waitFor();
  await tenders.getByRole('button', { name: 'Sil' }).click();
  await page.getByRole('button', { name: 'Nakit Para üstü hesaplanır' }).click();
  await page.getByRole('button', { name: 'Ödemeyi al · 40,00 ₺' }).click();
  await notice(/^#\d+ ödendi$/);
});

test('"Yazdır" sends the order slip through the hub, which says this counter has no printer assigned', { timeout: 120_000 }, async () => {
  await sell(['Ayran']);
  await page.locator('.c-check-actions').getByRole('button', { name: 'Yazdır' }).click();
  await notice('Bu kasaya yazıcı seçilmemiş: Ayarlar → Yazıcı ya da panel → Yazıcılar ve fişler.');
  // Nothing went to the kitchen: cancelling asks once.
  await page.locator('.c-check-actions').getByRole('button', { name: 'İptal' }).click();
  await page.getByRole('dialog', { name: 'Adisyon iptali' }).getByRole('button', { name: 'İptal et' }).click();
  await notice('Hesap iptal edildi');
});

test('a pick-up opens for a customer with its time', { timeout: 120_000 }, async () => {
  await page.getByRole('heading', { name: 'Yeni adisyon' }).waitFor({ timeout: WAIT_MS });
  await page.getByRole('button', { name: 'Gel-al', exact: true }).click();
  await pickCustomer('Gel-al: müşteri', 'Elif', 'Seç');
  const when = page.getByRole('dialog', { name: 'Gel-al · Elif Çelik' });
  await when.getByText('Müşteri siparişi ne zaman alacak?').waitFor();
  await when.getByRole('button', { name: '30 dk' }).click();
  await page.locator('.c-ticket h2').filter({ hasText: 'Elif Çelik' }).waitFor({ timeout: WAIT_MS });
  await page.locator('.c-ticket').getByText(/Gel-al \d\d:\d\d/).waitFor();
  await page.locator('.c-ticket').getByRole('button', { name: 'Kapat' }).click();
});

test('at 1920 × 1080 every control of the sale view is on the screen', { timeout: 120_000 }, async () => {
  await page.setViewportSize({ width: 1920, height: 1080 });
  await sell(['Ayran']);
  const cut = await page.evaluate(() => {
    const outside = [];
    for (const control of document.querySelectorAll('.c-frame button, .c-frame input, .c-frame select')) {
      const box = control.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) continue; // not laid out (a closed part)
      if (box.left < 0 || box.top < 0 || box.right > window.innerWidth + 0.5 || box.bottom > window.innerHeight + 0.5) {
        // Controls inside a scrolling list may be below its fold; the list itself must fit.
        let scroller = control.parentElement;
        while (scroller && !['auto', 'scroll'].includes(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
        const frame = scroller?.getBoundingClientRect();
        if (frame && frame.bottom <= window.innerHeight + 0.5 && frame.right <= window.innerWidth + 0.5) continue;
        outside.push(control.textContent?.trim() || control.getAttribute('aria-label') || control.tagName);
      }
    }
    return outside;
  });
  assert.deepEqual(cut, []);
  assert.ok(await page.getByRole('button', { name: 'Öde 40,00 ₺' }).isVisible());
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true, 'no sideways scrolling');
});
