// A standby take-over with real processes: a counter paired with the active development hub keeps
// selling while that hub stops and its standby (sharing the store) is promoted; the counter moves
// to the standby within seconds (the round sold during the switch can only reach the store through
// it) and every round it sent, before and during the switch, is in the store exactly once.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { openCounter, startDevhub, startStandbyHub, WAIT_MS } from './harness.mjs';

let root;
let active;
let standby;
let counter;

before(async () => {
  root = await mkdtemp(path.join(os.tmpdir(), 'kuvel-standby-e2e-'));
  active = await startDevhub(root);
  standby = await startStandbyHub(root, active.base);
});

after(async () => {
  await counter?.close();
  await standby?.stop();
  await active?.stop();
  if (root) await rm(root, { recursive: true, force: true });
});

/** Rounds the shared store holds, read from its database as the hubs wrote it. */
async function roundsInStore() {
  const { stdout } = await promisify(execFile)('sqlite3', [
    path.join(root, 'devhub', 'devhub.sqlite'),
    `SELECT count(*) FROM events WHERE json LIKE '%"type":"ROUND_SENT"%'`,
  ]);
  return Number(stdout.trim());
}

async function waitFor(what, check, ms) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  assert.fail(`timed out waiting for ${what}`);
}

async function sendRound(page, name) {
  await page.getByLabel('Ürün ara').fill(name);
  await page.getByRole('button', { name, exact: true }).and(page.locator('.c-tile')).click();
  await page.getByLabel('Ürün ara').fill('');
  await page.getByRole('button', { name: 'Mutfağa gönder (1)' }).click();
  await page.getByRole('button', { name: /^Mutfağa gönder/ }).waitFor({ state: 'detached', timeout: WAIT_MS });
}

test('the counter follows the promoted standby within seconds and loses no round', { timeout: 120_000 }, async (t) => {
  counter = await openCounter(path.join(root, 'Kasa'), active, active.codes.POS, 'Kasa', { width: 1366, height: 800 });
  const { page } = counter;
  await counter.signIn('1111');
  await page.locator('[data-mode=NORMAL]').waitFor({ timeout: WAIT_MS });
  await sendRound(page, 'Ayran');
  await waitFor('the first round on the active hub', async () => (await roundsInStore()) === 1, WAIT_MS);

  await active.stop();
  const stopped = Date.now();
  await standby.promote();
  // Sold while the counter is still looking for a hub: it waits in the outbox, and only the
  // standby can take it now.
  await sendRound(page, 'Mercimek Çorbası');
  await waitFor('the round sold during the switch on the standby', async () => (await roundsInStore()) === 2, 20_000);
  const moved = Date.now() - stopped;
  assert.ok(moved < 15_000, `moved to the standby in ${moved} ms`);
  t.diagnostic(`the round sold during the switch reached the standby ${moved} ms after the active hub stopped`);
  await page.locator('[data-mode=NORMAL]').waitFor({ timeout: WAIT_MS });
  await new Promise((resolve) => setTimeout(resolve, 2500)); // another upload cycle: nothing is sent twice
  assert.equal(await roundsInStore(), 2);
  assert.deepEqual(counter.problems, []);
});
