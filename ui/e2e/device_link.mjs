// What a browser test does beside the screen: a call into a device's core over its bridge, and a
// request to the hub signed as a paired device (the test reads the pairing from the device's own
// data folder, which it created).
import { createHash, createPrivateKey, sign } from 'node:crypto';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import WebSocket from 'ws';
import { WAIT_MS, within } from './harness.mjs';

/** One method of the device's core over a bridge socket of its own; answers the result. */
export async function coreCall(device, method, params = {}) {
  const socket = new WebSocket(`ws://127.0.0.1:${device.port}/bridge?token=${encodeURIComponent(device.token)}`);
  try {
    const answer = new Promise((resolve, reject) => {
      socket.once('open', () => socket.send(JSON.stringify({ id: 1, method, params })));
      socket.on('message', (data) => {
        const message = JSON.parse(data.toString('utf8'));
        if (message.id !== 1) return;
        if (message.error) reject(new Error(`${method}: ${message.error.code} ${message.error.message}`));
        else resolve(message.result);
      });
      socket.once('error', reject);
    });
    return await within(WAIT_MS * 3, `${method} on the device`, answer);
  } finally {
    socket.terminate();
  }
}

async function* filesUnder(folder) {
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) yield* filesUnder(full);
    else yield full;
  }
}

/** The device's id and Ed25519 key from the pairing record its disk store holds. */
export async function deviceIdentity(device) {
  for await (const file of filesUnder(device.dataHome)) {
    const text = (await readFile(file)).toString('utf8');
    const key = /\\?"privateKey\\?"\s*:\s*\\?"([A-Za-z0-9_-]+)/.exec(text);
    const id = /\\?"deviceId\\?"\s*:\s*\\?"([0-9a-f-]{36})/.exec(text);
    if (key && id) return { deviceId: id[1], privateKey: key[1] };
  }
  throw new Error(`no pairing record under ${device.dataHome}`);
}

/** A request to the hub signed as `identity`: "METHOD\npath\nmillis\nsha256(body)". */
export async function hubRequest(hub, identity, method, pathAndQuery, body) {
  const text = body === undefined ? '' : JSON.stringify(body);
  const timestamp = String(Date.now());
  const signed = [method, pathAndQuery, timestamp, createHash('sha256').update(text).digest('hex')].join('\n');
  const key = createPrivateKey({ key: Buffer.from(identity.privateKey, 'base64url'), format: 'der', type: 'pkcs8' });
  const response = await fetch(hub.base + pathAndQuery, {
    method,
    headers: {
      'content-type': 'application/json',
      'x-device-id': identity.deviceId,
      'x-timestamp': timestamp,
      'x-signature': sign(null, Buffer.from(signed), key).toString('base64url'),
    },
    ...(body === undefined ? {} : { body: text }),
  });
  const answer = await response.json().catch(() => null);
  if (!response.ok) throw new Error(`${method} ${pathAndQuery}: ${response.status} ${JSON.stringify(answer)}`);
  return answer;
}
