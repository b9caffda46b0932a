// Memory benchmark, run by hand (not by scripts/test): the whole device app as a store runs it, in
// its real window on a virtual display, paired as the demo store's counter on the development hub,
// signed in with a PIN and with a check open (a product scanned by barcode). Then it prints the
// proportional set size (PSS) of every process of the app (the supervisor, the application with
// its window and core, and the web view's processes) and their sum. The goal is at most 280 MB.
//
//   KUVEL_DEVICE=build/release/kuvel-device node bench/memory.mjs
import { spawn, execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDevhub } from '../ui/e2e/harness.mjs';
import { hubTool } from '../ui/e2e/hub_tool.mjs';

const DISPLAY = process.env.KUVEL_BENCH_DISPLAY ?? ':97';
const PIN = '1111';
const BARCODE = '8690000100019'; // the demo store's "Türk Kahvesi"
const SETTLE_MS = 15_000; // lets the page finish its start-up work before the figures are read

const device = process.env.KUVEL_DEVICE;
if (!device) throw new Error('KUVEL_DEVICE not set: point it at the built kuvel-device executable');

async function until(what, test, ms = 60_000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const found = await test();
    if (found) return found;
    await sleep(250);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function xdotool(...args) {
  try {
    return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY }, encoding: 'utf8' }).trim();
  } catch {
    return '';
  }
}

async function processTree(rootPid) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
    } catch {
      // the process ended meanwhile
    }
  }
  const tree = [rootPid];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

async function pssKb(pid) {
  const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
  return Number(/^Pss:\s+(\d+) kB/m.exec(rollup)[1]);
}

async function commandOf(pid) {
  const line = (await readFile(`/proc/${pid}/cmdline`, 'utf8')).split('\0').filter(Boolean);
  return line.map((part) => path.basename(part)).join(' ').slice(0, 60);
}

const root = await mkdtemp(path.join(os.tmpdir(), 'kuvel-memory-'));
const xvfb = spawn('Xvfb', [DISPLAY, '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
let hub;
let app;
try {
  hub = await startDevhub(root);
  const folders = { XDG_DATA_HOME: path.join(root, 'data'), XDG_CONFIG_HOME: path.join(root, 'config'), XDG_RUNTIME_DIR: path.join(root, 'run') };
  for (const folder of Object.values(folders)) await mkdir(folder, { recursive: true, mode: 0o700 });
  app = spawn(device, ['--pair', hub.codes.POS, '--cloud', hub.base, '--hub', hub.base, '--name', 'Kasa 1'], {
    env: { ...process.env, ...folders, DISPLAY },
    stdio: 'ignore',
  });

  const window = await until('the window', () => xdotool('search', '--name', '^Rimo$').split('\n')[0]);
  // The PIN pad takes the keyboard's digits once the counter has its catalogue and roster.
  const board = await hubTool(hub.base, hub.codes.ORDER_STATUS_BOARD);
  const openCheck = async () => (await board.checks()).find((check) => check.status === 'OPEN' && check.lines.some((line) => line.status === 'ACTIVE'));
  await until('a check open at the counter', async () => {
    xdotool('windowfocus', '--sync', window);
    xdotool('type', '--delay', '50', PIN);
    xdotool('key', 'Return');
    await sleep(1000);
    xdotool('type', '--delay', '20', BARCODE);
    xdotool('key', 'Return');
    await sleep(1000);
    return openCheck();
  }, 120_000);
  await sleep(SETTLE_MS);

  const rows = [];
  for (const pid of await processTree(app.pid)) {
    try {
      rows.push({ pid, command: await commandOf(pid), pss: await pssKb(pid) });
    } catch {
      // the process ended meanwhile
    }
  }
  let total = 0;
  for (const row of rows) {
    total += row.pss;
    console.log(`${String(row.pid).padStart(8)}  ${(row.pss / 1024).toFixed(1).padStart(7)} MB  ${row.command}`);
  }
  console.log(`whole app: ${(total / 1024).toFixed(1)} MB PSS in ${rows.length} processes (goal: at most 280 MB)`);
} finally {
  if (app && app.exitCode === null) {
    app.kill('SIGTERM');
    await Promise.race([new Promise((resolve) => app.once('exit', resolve)), sleep(5000)]);
    if (app.exitCode === null) app.kill('SIGKILL');
  }
  await hub?.stop();
  xvfb.kill('SIGTERM');
  await rm(root, { recursive: true, force: true });
}
