import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  BRIDGE_CLOSED,
  BridgeError,
  bridgeSocketUrl,
  createBridge,
  pickTransport,
  socketTransport,
  type PageWindow,
  type SocketLike,
} from './bridge';

/** Behaves like a browser WebSocket as far as the bridge can tell, including refusing early sends. */
class FakeSocket implements SocketLike {
  readyState = 0;
  sent: string[] = [];
  private listeners = new Map<string, ((event: never) => void)[]>();

  send(text: string) {
    if (this.readyState !== 1) throw new Error('InvalidStateError: still connecting');
    this.sent.push(text);
  }

  addEventListener(type: string, listener: (event: never) => void) {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }

  private fire(type: string, event: object) {
    for (const listener of this.listeners.get(type) ?? []) listener(event as never);
  }

  open() {
    this.readyState = 1;
    this.fire('open', {});
  }

  deliver(message: unknown) {
    this.fire('message', { data: typeof message === 'string' ? message : JSON.stringify(message) });
  }

  close(code: number) {
    this.readyState = 3;
    this.fire('close', { code });
  }

  requests() {
    return this.sent.map((text) => JSON.parse(text) as { id: number; method: string; params: unknown });
  }
}

function openBridge() {
  const socket = new FakeSocket();
  const bridge = createBridge(socketTransport(socket));
  socket.open();
  return { socket, bridge };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('bridge', () => {
  it('matches answers to their requests by id, in any order', async () => {
    const { socket, bridge } = openBridge();
    const info = bridge.call('app.info');
    const log = bridge.call('app.log', { level: 'INFO', message: 'hello' });

    const [first, second] = socket.requests();
    expect(first).toEqual({ id: first.id, method: 'app.info', params: {} });
    expect(second).toEqual({ id: second.id, method: 'app.log', params: { level: 'INFO', message: 'hello' } });
    expect(first.id).not.toBe(second.id);

    socket.deliver({ id: second.id, result: null });
    socket.deliver({ id: first.id, result: { version: '0.2.0' } });
    await expect(log).resolves.toBeNull();
    await expect(info).resolves.toEqual({ version: '0.2.0' });
  });

  it('rejects a call answered with an error, carrying code and message', async () => {
    const { socket, bridge } = openBridge();
    const call = bridge.call('nope.nothing');
    socket.deliver({ id: socket.requests()[0].id, error: { code: 'UNKNOWN_METHOD', message: 'bilinmeyen' } });

    const error = await call.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BridgeError);
    expect(error).toMatchObject({ code: 'UNKNOWN_METHOD', message: 'bilinmeyen' });
  });

  it('survives texts that answer nothing and still resolves the call they did not answer', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { socket, bridge } = openBridge();
    const call = bridge.call('app.info');
    const { id } = socket.requests()[0];

    socket.deliver('not json');
    socket.deliver({ id: null, error: { code: 'BAD_MESSAGE', message: 'okunamadı' } });
    socket.deliver({ id: id + 100, result: 'for nobody' });
    socket.deliver([1, 2]);
    socket.deliver({ id, result: 'mine' });

    await expect(call).resolves.toBe('mine');
    expect(errors).toHaveBeenCalledTimes(2);
  });

  it('delivers pushes to the subscribers of their topic until they unsubscribe', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { socket, bridge } = openBridge();
    const checks: unknown[] = [];
    const other: unknown[] = [];
    bridge.subscribe('checks.changed', () => {
      throw new Error('faulty screen handler');
    });
    const stop = bridge.subscribe('checks.changed', (data) => checks.push(data));
    bridge.subscribe('device.changed', (data) => other.push(data));

    socket.deliver({ topic: 'checks.changed', data: { checkId: 'a' } });
    stop();
    socket.deliver({ topic: 'checks.changed', data: { checkId: 'b' } });

    expect(checks).toEqual([{ checkId: 'a' }]);
    expect(other).toEqual([]);
  });

  it('holds back requests made before the socket opens and sends them in order on open', async () => {
    const socket = new FakeSocket();
    const bridge = createBridge(socketTransport(socket));
    const first = bridge.call('app.info');
    const second = bridge.call('app.log', { level: 'INFO', message: 'x' });
    expect(socket.sent).toEqual([]);

    socket.open();
    expect(socket.requests().map((r) => r.method)).toEqual(['app.info', 'app.log']);
    bridge.call('app.info');
    expect(socket.sent).toHaveLength(3);

    const [a, b] = socket.requests();
    socket.deliver({ id: a.id, result: 1 });
    socket.deliver({ id: b.id, result: 2 });
    await expect(Promise.all([first, second])).resolves.toEqual([1, 2]);
  });

  it('rejects every pending call when the socket closes, and later calls at once', async () => {
    const { socket, bridge } = openBridge();
    const calls = [bridge.call('app.info'), bridge.call('checks.list')];
    socket.close(1006);

    for (const call of calls) {
      await expect(call).rejects.toMatchObject({ code: BRIDGE_CLOSED, message: expect.stringContaining('1006') });
    }
    await expect(bridge.call('app.info')).rejects.toMatchObject({ code: BRIDGE_CLOSED });
    expect(socket.sent).toHaveLength(2);
  });

  it('rejects calls made while still connecting when the connection is refused', async () => {
    const socket = new FakeSocket();
    const bridge = createBridge(socketTransport(socket));
    const call = bridge.call('app.info');
    socket.close(1006);
    await expect(call).rejects.toMatchObject({ code: BRIDGE_CLOSED });
    expect(socket.sent).toEqual([]);
  });
});

describe('transport pick', () => {
  it('uses the web view message handler in the device window and takes answers through __kuvel', async () => {
    const posted: string[] = [];
    const page: PageWindow = {
      webkit: { messageHandlers: { kuvel: { postMessage: (text) => posted.push(text) } } },
      location: { protocol: 'kuvel:', host: 'app', search: '' },
      WebSocket: class {
        constructor() {
          throw new Error('no socket in window mode');
        }
      } as unknown as PageWindow['WebSocket'],
    };
    const bridge = createBridge(pickTransport(page));
    const call = bridge.call('app.info');

    const request = JSON.parse(posted[0]) as { id: number; method: string };
    expect(request.method).toBe('app.info');
    page.__kuvel!.receive(JSON.stringify({ id: request.id, result: { platform: 'LINUX' } }));
    await expect(call).resolves.toEqual({ platform: 'LINUX' });
  });

  it('opens a WebSocket to /bridge on the page host otherwise', () => {
    const opened: string[] = [];
    const page: PageWindow = {
      location: { protocol: 'http:', host: '127.0.0.1:4321', search: '?token=abc' },
      WebSocket: class extends FakeSocket {
        constructor(url: string) {
          super();
          opened.push(url);
        }
      },
    };
    pickTransport(page);
    expect(opened).toEqual(['ws://127.0.0.1:4321/bridge?token=abc']);
  });

  it.each([
    ['http:', 'localhost:8080', '?token=T0k', 'ws://localhost:8080/bridge?token=T0k'],
    ['https:', 'example.test', '?x=1&token=a%2Bb', 'wss://example.test/bridge?token=a%2Bb'],
    ['http:', '[::1]:9000', '?token=a b&c', 'ws://[::1]:9000/bridge?token=a%20b'],
    ['http:', '127.0.0.1:1', '', 'ws://127.0.0.1:1/bridge?token='],
  ])('socket URL for %s//%s%s', (protocol, host, search, expected) => {
    expect(bridgeSocketUrl({ protocol, host, search })).toBe(expected);
  });
});
