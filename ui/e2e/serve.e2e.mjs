// Browser and bridge tests against the device's serve mode.
//
// KUVEL_DEVICE names the built device executable. It is started as
// `$KUVEL_DEVICE --child --serve 127.0.0.1:0` with its data, configuration and runtime folders in a
// fresh temporary folder; it prints `serving http://127.0.0.1:PORT/?token=TOKEN` and keeps running
// until it is stopped at the end.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import WebSocket from 'ws';

import { openBrowser, startDevice, WAIT_MS, within } from './harness.mjs';

/** A bridge connection that keeps every answer it gets, for the test to take in turn. */
class BridgeClient {
  constructor(socket) {
    this.socket = socket;
    this.received = [];
    this.waiters = [];
    socket.on('message', (data, isBinary) => {
      const message = JSON.parse(isBinary ? data : data.toString('utf8'));
      if ('topic' in message) return;
      this.received.push(message);
      for (const wake of this.waiters.splice(0)) wake();
    });
  }

  send(text) {
    this.socket.send(text);
  }

  /** The next answer, in the order the core sent them. */
  async answer() {
    while (this.received.length === 0) {
      await within(WAIT_MS, 'an answer on the bridge', new Promise((wake) => this.waiters.push(wake)));
    }
    return this.received.shift();
  }

  close() {
    this.socket.terminate();
  }
}

/** Opens a bridge WebSocket; rejects if the device refuses it or it does not open in time. */
function connect(url) {
  const socket = new WebSocket(url);
  const opened = new Promise((resolve, reject) => {
    socket.once('open', () => resolve(new BridgeClient(socket)));
    socket.once('unexpected-response', (_request, response) =>
      reject(new Error(`refused with HTTP ${response.statusCode}`)),
    );
    socket.once('error', reject);
    socket.once('close', (code) => reject(new Error(`closed with ${code} before opening`)));
  });
  return within(WAIT_MS, `opening ${url}`, opened).catch((error) => {
    socket.terminate();
    throw error;
  });
}

let root;
let device;

before(async () => {
  root = await mkdtemp(path.join(os.tmpdir(), 'kuvel-e2e-'));
  device = await startDevice(root);
});

after(async () => {
  await device?.stop();
  if (root) await rm(root, { recursive: true, force: true });
});

test('the start page shows the core that serves it', { timeout: 60_000 }, async () => {
  const { context, page, problems } = await openBrowser(root);
  try {
    page.on('requestfailed', (request) => problems.push(`failed: ${request.url()}`));
    page.on('response', (response) => {
      if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
    });

    await page.goto(device.url, { timeout: WAIT_MS });
    await page.locator('dl.facts, [role=alert]').first().waitFor({ timeout: WAIT_MS });
    const alert = page.locator('[role=alert]');
    assert.equal(await alert.count(), 0, `start page failed: ${await alert.allTextContents()}`);

    assert.equal(await page.title(), 'Rimo');
    const facts = await page.$$eval('dl.facts dt', (terms) =>
      Object.fromEntries(terms.map((term) => [term.textContent, term.nextElementSibling?.textContent])),
    );
    assert.equal(facts['Sürüm'], '0.2.0');
    assert.equal(facts['Platform'], 'LINUX');
    const dataFolder = facts['Veri klasörü'] ?? '';
    assert.ok(
      dataFolder.startsWith(device.dataHome + path.sep) && dataFolder.endsWith(`${path.sep}com.kuvel.device`),
      `data folder ${dataFolder} is not com.kuvel.device under ${device.dataHome}`,
    );
    // The style sheet arrived as a style sheet: the heading has the start page's size.
    assert.equal(await page.locator('h1').evaluate((h1) => getComputedStyle(h1).fontSize), '60px');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the bridge opens only with the printed token', { timeout: 60_000 }, async () => {
  const base = `ws://127.0.0.1:${device.port}/bridge`;
  const last = device.token.at(-1);
  const refused = {
    'no token': base,
    'empty token': `${base}?token=`,
    'wrong token': `${base}?token=${encodeURIComponent(device.token.slice(0, -1) + (last === 'a' ? 'b' : 'a'))}`,
    'token prefix': `${base}?token=${encodeURIComponent(device.token.slice(0, -1))}`,
  };
  for (const [name, url] of Object.entries(refused)) {
    await assert.rejects(connect(url), `${name} must be refused`);
  }

  const client = await connect(`${base}?token=${encodeURIComponent(device.token)}`);
  try {
    client.send(JSON.stringify({ id: 1, method: 'app.info', params: {} }));
    const answer = await client.answer();
    assert.equal(answer.id, 1);
    assert.equal(answer.error, undefined);
    assert.equal(answer.result.version, '0.2.0');
    assert.equal(answer.result.platform, 'LINUX');
    assert.ok(answer.result.dataFolder.startsWith(device.dataHome + path.sep));
  } finally {
    client.close();
  }
});

test('bad requests get error answers and the connection stays usable', { timeout: 60_000 }, async () => {
  const client = await connect(`ws://127.0.0.1:${device.port}/bridge?token=${encodeURIComponent(device.token)}`);
  try {
    client.send(JSON.stringify({ id: 2, method: 'no.suchMethod', params: {} }));
    const unknown = await client.answer();
    assert.equal(unknown.id, 2);
    assert.equal(unknown.error?.code, 'UNKNOWN_METHOD');
    assert.equal(typeof unknown.error.message, 'string');

    client.send('not json');
    const malformed = await client.answer();
    assert.equal(malformed.id, null);
    assert.equal(malformed.error?.code, 'BAD_MESSAGE');

    client.send(JSON.stringify({ id: 3, method: 'app.info', params: {} }));
    const info = await client.answer();
    assert.equal(info.id, 3);
    assert.equal(info.result?.version, '0.2.0');
  } finally {
    client.close();
  }
});
