// Counter tap benchmark, run by hand (not by scripts/test): the device in serve mode against the
// development hub's demo store, a cashier signed in, one product tapped 200 times. Each sample is
// the time from the tap to the updated ticket total on screen, measured inside the page. Prints
// p50 and p95 in milliseconds; the goal is p95 ≤ 50 ms.
//
//   KUVEL_DEVICE=build/release/kuvel-device node bench/counter_tap.mjs [TAPS]
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { openBrowser, startDevhub, startDevice } from '../ui/e2e/harness.mjs';

const TAPS = Number(process.argv[2] ?? 200);
const PRODUCT = 'Ayran';

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const root = await mkdtemp(path.join(os.tmpdir(), 'kuvel-counter-tap-'));
const hub = await startDevhub(root);
const device = await startDevice(path.join(root, 'pos'), ['--pair', hub.codes.POS, '--cloud', hub.base, '--hub', hub.base, '--name', 'Kasa 1']);
const browser = await openBrowser(path.join(root, 'pos'));
try {
  const { page } = browser;
  await page.setViewportSize({ width: 1366, height: 800 });
  await page.goto(device.url);
  await page.getByText("PIN'inizi girin").waitFor({ timeout: 30_000 });
  for (const digit of '1111') await page.getByRole('button', { name: digit, exact: true }).click();
  await page.getByRole('button', { name: 'Giriş' }).click();
  await page.getByLabel('Ürün ara').fill(PRODUCT);
  const tile = page.getByRole('button', { name: PRODUCT, exact: true }).and(page.locator('.c-tile'));
  await tile.waitFor({ timeout: 30_000 });
  await tile.click(); // opens the check, so every measured tap adds to an open one
  await page.getByTestId('due').waitFor({ timeout: 30_000 });

  const samples = await page.evaluate(
    async ({ taps, product }) => {
      const tileButton = [...document.querySelectorAll('.c-tile')].find((b) => b.getAttribute('aria-label') === product);
      const due = () => document.querySelector('[data-testid=due]')?.textContent;
      const times = [];
      for (let i = 0; i < taps; i++) {
        const before = due();
        const changed = new Promise((resolve) => {
          const observer = new MutationObserver(() => {
            if (due() !== before) {
              observer.disconnect();
              resolve(performance.now());
            }
          });
          observer.observe(document.body, { subtree: true, childList: true, characterData: true });
        });
        const start = performance.now();
        tileButton.click();
        times.push((await changed) - start);
      }
      return times;
    },
    { taps: TAPS, product: PRODUCT },
  );
  const sorted = [...samples].sort((a, b) => a - b);
  console.log(`taps ${sorted.length}: p50 ${percentile(sorted, 50).toFixed(1)} ms, p95 ${percentile(sorted, 95).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms`);
} finally {
  await browser.context.close();
  await device.stop();
  await hub.stop();
  await rm(root, { recursive: true, force: true });
}
