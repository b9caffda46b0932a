// The single client of the bridge between the screens and the device core.
//
// Every message is one JSON text, the same over both transports:
//   request  {"id": 7, "method": "app.info", "params": {...}}
//   answer   {"id": 7, "result": ...}  or  {"id": 7, "error": {"code": "...", "message": "..."}}
//   push     {"topic": "checks.changed", "data": {...}}
//
// In the device's window the page posts to the web view's script message handler `kuvel` and the
// core delivers by calling `window.__kuvel.receive(text)`. In serve mode (browser tests, a
// development browser) the page talks over a WebSocket at /bridge, authorised by the token that the
// device put into the page URL.

/** An error answer from the core, or the loss of the link to it. */
export class BridgeError extends Error {
  readonly code: string;

  constructor(code: string, message: string) {
    super(message);
    this.name = 'BridgeError';
    this.code = code;
  }
}

/** Code of the error that rejects calls once the link to the core is gone. */
export const BRIDGE_CLOSED = 'BRIDGE_CLOSED';

export interface Bridge {
  /** Asks the core to run `method`; resolves with its result, rejects with a BridgeError. */
  call<T = unknown>(method: string, params?: Record<string, unknown>): Promise<T>;
  /** Delivers every push of `topic` to `handler` until the returned function is called. */
  subscribe(topic: string, handler: (data: unknown) => void): () => void;
}

/** Carries texts between the page and the core. */
export interface Transport {
  send(text: string): void;
  /** Called once by the bridge with the functions that take every text and the loss of the link. */
  connect(receive: (text: string) => void, closed: (reason: string) => void): void;
}

interface Pending {
  resolve(result: unknown): void;
  reject(error: BridgeError): void;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function createBridge(transport: Transport): Bridge {
  let nextId = 1;
  let closedReason: string | null = null;
  const pending = new Map<number, Pending>();
  const subscribers = new Map<string, Set<(data: unknown) => void>>();

  function deliverPush(topic: string, data: unknown) {
    // A copy, so that a handler may unsubscribe while the push is delivered.
    for (const handler of [...(subscribers.get(topic) ?? [])]) {
      try {
        handler(data);
      } catch (error) {
        // One faulty screen handler must neither starve the others nor throw into the core.
        console.error(`bridge: a handler of "${topic}" failed`, error);
      }
    }
  }

  function receive(text: string) {
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      console.error('bridge: the core sent a text that is not JSON', text);
      return;
    }
    if (!isRecord(message)) return;
    if (typeof message.topic === 'string') {
      deliverPush(message.topic, message.data);
      return;
    }
    if (typeof message.id !== 'number') {
      // The core answers a request it could not read with id null; nothing waits for that.
      console.error('bridge: the core could not read a request', message.error);
      return;
    }
    const waiting = pending.get(message.id);
    if (!waiting) return;
    pending.delete(message.id);
    if ('error' in message) {
      const error = isRecord(message.error) ? message.error : {};
      waiting.reject(
        new BridgeError(
          typeof error.code === 'string' ? error.code : 'UNKNOWN',
          typeof error.message === 'string' ? error.message : '',
        ),
      );
    } else {
      waiting.resolve(message.result);
    }
  }

  function closed(reason: string) {
    closedReason = reason;
    const waiting = [...pending.values()];
    pending.clear();
    for (const call of waiting) call.reject(new BridgeError(BRIDGE_CLOSED, reason));
  }

  transport.connect(receive, closed);

  return {
    call<T>(method: string, params: Record<string, unknown> = {}): Promise<T> {
      if (closedReason !== null) {
        return Promise.reject(new BridgeError(BRIDGE_CLOSED, closedReason));
      }
      const id = nextId++;
      return new Promise<T>((resolve, reject) => {
        pending.set(id, { resolve: resolve as (result: unknown) => void, reject });
        transport.send(JSON.stringify({ id, method, params }));
      });
    },

    subscribe(topic, handler) {
      let handlers = subscribers.get(topic);
      if (!handlers) {
        handlers = new Set();
        subscribers.set(topic, handlers);
      }
      handlers.add(handler);
      return () => {
        handlers.delete(handler);
        if (handlers.size === 0 && subscribers.get(topic) === handlers) subscribers.delete(topic);
      };
    },
  };
}

/** The web view's script message handler that the device installs in its window. */
export interface MessageHandler {
  postMessage(text: string): void;
}

/** What the core calls to deliver a text to the page in window mode. */
export interface CoreReceiver {
  receive(text: string): void;
}

export function windowTransport(handler: MessageHandler, host: { __kuvel?: CoreReceiver }): Transport {
  return {
    send: (text) => handler.postMessage(text),
    connect(receive) {
      host.__kuvel = { receive };
    },
  };
}

/** The part of a WebSocket that the bridge uses. */
export interface SocketLike {
  readonly readyState: number;
  send(text: string): void;
  addEventListener(type: 'open', listener: () => void): void;
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void;
  addEventListener(type: 'close', listener: (event: { code: number }) => void): void;
}

const CONNECTING = 0;

/** Sends over `socket`, holding back what is sent before the socket has opened. */
export function socketTransport(socket: SocketLike): Transport {
  let queue: string[] | null = socket.readyState === CONNECTING ? [] : null;
  socket.addEventListener('open', () => {
    const held = queue ?? [];
    queue = null;
    for (const text of held) socket.send(text);
  });
  return {
    send(text) {
      if (queue) queue.push(text);
      else socket.send(text);
    },
    connect(receive, closed) {
      socket.addEventListener('message', (event) => {
        if (typeof event.data === 'string') receive(event.data);
      });
      socket.addEventListener('close', (event) => {
        queue = null;
        closed(`Köprü bağlantısı kapandı (kod ${event.code})`);
      });
    },
  };
}

/** The bridge socket's address: same host as the page, token taken from the page's query. */
export function bridgeSocketUrl(location: { protocol: string; host: string; search: string }): string {
  const token = new URLSearchParams(location.search).get('token') ?? '';
  const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
  return `${scheme}://${location.host}/bridge?token=${encodeURIComponent(token)}`;
}

/** The parts of the page's window that decide and build the transport. */
export interface PageWindow {
  webkit?: { messageHandlers?: { kuvel?: MessageHandler } };
  __kuvel?: CoreReceiver;
  location: { protocol: string; host: string; search: string };
  WebSocket: new (url: string) => SocketLike;
}

/** Window mode when the device's message handler is there, else the serve-mode WebSocket. */
export function pickTransport(page: PageWindow): Transport {
  const handler = page.webkit?.messageHandlers?.kuvel;
  if (handler) return windowTransport(handler, page);
  return socketTransport(new page.WebSocket(bridgeSocketUrl(page.location)));
}

declare global {
  interface Window {
    webkit?: PageWindow['webkit'];
    __kuvel?: CoreReceiver;
  }
}

let pageBridge: Bridge | undefined;

/** The page's bridge, connected on first use. */
export function bridge(): Bridge {
  pageBridge ??= createBridge(pickTransport(window));
  return pageBridge;
}
