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

test('no page errors', () => {
  assert.deepEqual(problems, []);
});
