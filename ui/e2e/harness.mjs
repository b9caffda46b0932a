// Processes for browser tests: the device in serve mode, the development hub, and Chromium.
//
// KUVEL_DEVICE names the built device executable; KUVEL_DEVHUB the development hub (by default the
// kuvel-devhub beside the device). Each process gets fresh folders under the test's root folder,
// listens on loopback only and is stopped by the function it is answered with.
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const CHROMIUM = process.env.KUVEL_CHROMIUM ?? '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
const START_TIMEOUT_MS = 20_000;
export const WAIT_MS = 10_000;

/** Rejects with `what` if `promise` has not settled within `ms`. */
export function within(ms, what, promise) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms: ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

/** Polls `check` every 250 ms until it answers something, and answers that; rejects after `ms`. */
export async function waitFor(what, check, ms = WAIT_MS) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((wake) => setTimeout(wake, 250));
  }
}

/**
 * Starts `binary` with `args` and `env`, and resolves with what `ready` finds in its standard
 * output once it returns something, plus `stop` and `output`.
 */
async function startProcess(binary, args, env, ready) {
  const child = spawn(binary, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const keep = (chunk) => {
    output = (output + chunk).slice(-16000);
  };
  child.stderr.setEncoding('utf8').on('data', keep);
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null || child.pid === undefined) return;
    child.kill('SIGTERM');
    try {
      await within(5000, `${binary} stopping after SIGTERM`, exited);
    } catch {
      child.kill('SIGKILL');
      await exited;
    }
  };
  const started = new Promise((resolve, reject) => {
    let seen = '';
    child.stdout.setEncoding('utf8').on('data', (chunk) => {
      keep(chunk);
      seen += chunk;
      const found = ready(seen);
      if (found) resolve(found);
    });
    child.once('error', (error) => reject(new Error(`cannot start ${binary}: ${error.message}`)));
    child.once('exit', (code, signal) => reject(new Error(`${binary} ended early (code ${code}, signal ${signal}):\n${output}`)));
  });
  try {
    const found = await within(START_TIMEOUT_MS, `start of ${binary}\n${output}`, started);
    // `pause` and `resume` freeze the process as a hung server would be: connections are taken, nothing answers.
    const pause = () => child.kill('SIGSTOP');
    const resume = () => child.kill('SIGCONT');
    return { ...found, stop, pause, resume, output: () => output };
  } catch (error) {
    await stop();
    throw error;
  }
}

const devhubBinary = () => process.env.KUVEL_DEVHUB ?? path.join(path.dirname(process.env.KUVEL_DEVICE ?? '.'), 'kuvel-devhub');

/**
 * The development hub with the demo store; answers its base address, one code per device type and
 * its data folder. `bridgePort` also starts the hardware-bridge simulator (a wired register that
 * approves every sale) there, answered as `bridgeUrl`; `port` listens there (a hub started again on
 * the same data and port is the same hub to its devices).
 */
export async function startDevhub(root, { bridgePort, port = 0 } = {}) {
  const data = path.join(root, 'devhub');
  await mkdir(data, { recursive: true });
  const bridge = bridgePort ? ['--bridge-port', String(bridgePort)] : [];
  return startProcess(devhubBinary(), ['--data', data, '--listen', `127.0.0.1:${port}`, '--demo', ...bridge], {}, (seen) => {
    const base = /^devhub listening on (http:\/\/127\.0\.0\.1:\d+)\r?$/m.exec(seen);
    const bridgeUrl = /^bridge simulator on (http:\/\/127\.0\.0\.1:\d+)\r?$/m.exec(seen);
    const codes = Object.fromEntries([...seen.matchAll(/^activation code (\w+): (\S+)\r?$/gm)].map((m) => [m[1], m[2]]));
    if (!base || Object.keys(codes).length !== 5 || (bridgePort && !bridgeUrl)) return null;
    return { base: base[1], codes, data, ...(bridgeUrl ? { bridgeUrl: bridgeUrl[1] } : {}) };
  });
}

/**
 * A second development hub sharing the store of the one `startDevhub(root)` started at `activeBase`,
 * as its standby; answers its base address and `promote`, which makes it the active hub.
 */
export async function startStandbyHub(root, activeBase) {
  const data = path.join(root, 'devhub');
  const started = await startProcess(devhubBinary(), ['--data', data, '--listen', '127.0.0.1:0', '--standby-of', activeBase], {}, (seen) => {
    const base = /^devhub listening on (http:\/\/127\.0\.0\.1:\d+)\r?$/m.exec(seen);
    return base && /^standby of /m.test(seen) ? { base: base[1] } : null;
  });
  const promote = async () => {
    const answer = await fetch(`${started.base}/v1/dev/promote`, { method: 'POST' });
    if (!answer.ok) throw new Error(`promoting ${started.base}: HTTP ${answer.status}`);
  };
  return { ...started, promote };
}

/** The device in serve mode with its own data, configuration and runtime folders under `root`. */
export async function startDevice(root, args = []) {
  const binary = process.env.KUVEL_DEVICE;
  if (!binary) throw new Error('KUVEL_DEVICE not set: point it at the built kuvel-device executable');
  const folders = {
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CONFIG_HOME: path.join(root, 'config'),
    XDG_RUNTIME_DIR: path.join(root, 'runtime'),
  };
  for (const folder of Object.values(folders)) await mkdir(folder, { recursive: true, mode: 0o700 });
  // Every answer and push is checked against the screen API's description; one that departs fails.
  const env = { ...folders, KUVEL_CHECK_ANSWERS: '1' };
  return startProcess(binary, ['--child', '--serve', '127.0.0.1:0', ...args], env, (seen) => {
    const match = /^serving (http:\/\/127\.0\.0\.1:(\d+)\/\?token=(\S+))\r?$/m.exec(seen);
    return match
      ? { url: match[1], port: Number(match[2]), token: decodeURIComponent(match[3]), dataHome: folders.XDG_DATA_HOME }
      : null;
  });
}

/** A headless Chromium page; every page error is kept in `problems`. Close the context at the end. */
export async function openBrowser(root) {
  const context = await chromium.launchPersistentContext(path.join(root, 'chromium-profile'), {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    timeout: WAIT_MS * 3,
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  return { context, page, problems };
}

/**
 * A counter paired with `code` of `hub` in serve mode under `folder`, open in Chromium at `size`
 * and showing its PIN pad; `signIn` types a PIN. `close` stops the browser and the device.
 */
export async function openCounter(folder, hub, code, name, size) {
  const device = await startDevice(folder, ['--pair', code, '--cloud', hub.base, '--hub', hub.base, '--name', name]);
  const browser = await openBrowser(folder);
  const { page } = browser;
  await page.setViewportSize(size);
  await page.goto(device.url, { timeout: WAIT_MS });
  await page.getByText("PIN'inizi girin").waitFor({ timeout: WAIT_MS * 2 });
  return {
    device,
    page,
    problems: browser.problems,
    async signIn(pin) {
      for (const digit of pin) await page.getByRole('button', { name: digit, exact: true }).click();
      await page.getByRole('button', { name: 'Giriş' }).click();
      await page.getByRole('button', { name: /· Kilitle$/ }).waitFor({ timeout: WAIT_MS });
    },
    async close() {
      await browser.context.close();
      await device.stop();
    },
  };
}

/**
 * A fresh folder under the system's temporary one with a development hub and one counter in it
 * (`openCounter`), for a test file; `stop` ends them all and removes the folder.
 */
export async function counterWorld(prefix, size) {
  const root = await mkdtemp(path.join(os.tmpdir(), prefix));
  const hub = await startDevhub(root);
  const counter = await openCounter(path.join(root, 'Kasa'), hub, hub.codes.POS, 'Kasa', size);
  return {
    hub,
    counter,
    async stop() {
      await counter.close();
      await hub.stop();
      await rm(root, { recursive: true, force: true });
    },
  };
}
