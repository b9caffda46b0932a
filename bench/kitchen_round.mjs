// Kitchen round benchmark, run by hand (not by scripts/test): a counter and a kitchen display on the
// "MUTFAK" station, both in serve mode against the development hub's demo store, over loopback.
// Each sample is one round: the time from the click on "Mutfağa gönder" at the counter until the
// ticket is drawn on the kitchen display (both pages read the same wall clock). The ticket is then
// marked ready so the lane stays short. Prints p50 and p95 in milliseconds; the goal is p95 ≤ 100 ms.
//
//   KUVEL_DEVICE=build/release/kuvel-device node bench/kitchen_round.mjs [ROUNDS]
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { openBrowser, openCounter, startDevhub, startDevice } from '../ui/e2e/harness.mjs';

const ROUNDS = Number(process.argv[2] ?? 100);
const PRODUCT = 'Mercimek Çorbası';
const WAIT = 30_000;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const root = await mkdtemp(path.join(os.tmpdir(), 'kuvel-kitchen-round-'));
const hub = await startDevhub(root);
const counter = await openCounter(path.join(root, 'pos'), hub, hub.codes.POS, 'Kasa 1', { width: 1366, height: 800 });
const kitchenDevice = await startDevice(path.join(root, 'kds'), ['--pair', hub.codes.KDS, '--cloud', hub.base, '--hub', hub.base, '--name', 'Mutfak']);
const kitchenBrowser = await openBrowser(path.join(root, 'kds'));
try {
  await counter.signIn('1111');
  const kitchen = kitchenBrowser.page;
  await kitchen.setViewportSize({ width: 1280, height: 800 });
  await kitchen.goto(kitchenDevice.url);
  await kitchen.getByRole('button', { name: 'MUTFAK', exact: true }).click({ timeout: WAIT });
  await kitchen.getByRole('heading', { name: 'MUTFAK' }).waitFor({ timeout: WAIT });

  const page = counter.page;
  await page.getByLabel('Ürün ara').fill(PRODUCT);
  const tile = page.getByRole('button', { name: PRODUCT, exact: true }).and(page.locator('.c-tile'));
  const samples = [];
  for (let round = 0; round < ROUNDS; round++) {
    await tile.click();
    const send = page.getByRole('button', { name: 'Mutfağa gönder (1)' });
    await send.waitFor({ timeout: WAIT });
    const drawn = kitchen.evaluate(
      () =>
        new Promise((resolve) => {
          const cards = () => document.querySelectorAll('.k-lane-body .k-card').length;
          const before = cards();
          const observer = new MutationObserver(() => {
            if (cards() > before) {
              observer.disconnect();
              resolve(Date.now());
            }
          });
          observer.observe(document.body, { subtree: true, childList: true });
        }),
    );
    const clicked = await send.evaluate((button) => {
      const at = Date.now();
      button.click();
      return at;
    });
    samples.push((await drawn) - clicked);
    await kitchen.getByRole('button', { name: 'Hazırlamaya başla', exact: true }).click({ timeout: WAIT });
    await kitchen.getByRole('region', { name: 'Hazırlanıyor' }).getByRole('button', { name: 'Hazır', exact: true }).click({ timeout: WAIT });
    await kitchen.waitForFunction(() => document.querySelectorAll('.k-card').length === 0, null, { timeout: WAIT });
  }
  samples.sort((a, b) => a - b);
  console.log(`kitchen round, ${ROUNDS} rounds of "${PRODUCT}": p50 ${percentile(samples, 50)} ms, p95 ${percentile(samples, 95)} ms (goal p95 ≤ 100 ms)`);
} finally {
  await kitchenBrowser.context.close();
  await kitchenDevice.stop();
  await counter.close();
  await hub.stop();
  await rm(root, { recursive: true, force: true });
}
