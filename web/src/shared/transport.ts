// The page's side of the bridge to the native program: call a named command with
// an object of arguments, listen to pushed events, and the two window calls the
// panel makes. One interface; the simulated desktop's transport and the desktop
// program's are below, the browser preview has none (its commands are
// `previewCommands`).

import { Listeners } from "./listeners";

export type EventHandler = (payload: unknown) => void;

export interface Transport {
  /** The page's window: "panel", "onboarding", "banner" or "marquee". */
  readonly window: string;
  /** Resolves with the command's reply; rejects with its error text. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Starts delivering `event` to `handler`; resolves with the listener's id. */
  listen(event: string, handler: EventHandler): Promise<number>;
  /** Stops the listener `id` of `event`. */
  unlisten(event: string, id: number): Promise<void>;
}

/** The page's window, named after the page's file (/panel.html is "panel"). */
export function windowOfPath(pathname: string): string {
  const match = /\/([A-Za-z0-9_-]+)(\.html)?$/.exec(pathname);
  return match ? match[1] : "panel";
}

function errorTextOf(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

/**
 * The simulated desktop's transport: commands go as `POST /invoke` with
 * {cmd, args, window}, events arrive on one `EventSource` for the page's window.
 * The session cookie that the page server set when the page was opened with its
 * token authorises both; the page itself never sees the token.
 */
export class HttpTransport implements Transport {
  readonly window: string;
  private readonly base: string;
  private source: EventSource | null = null;
  private readonly listeners = new Listeners();

  constructor(window: string, base = "") {
    this.window = window;
    this.base = base;
  }

  async invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    let response: Response;
    try {
      response = await fetch(`${this.base}/invoke`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        credentials: "same-origin",
        body: JSON.stringify({ cmd, args, window: this.window }),
      });
    } catch (reason) {
      throw `offline: ${errorTextOf(reason)}`;
    }
    const text = await response.text();
    if (!response.ok) throw text.trim() || `HTTP ${response.status}`;
    let body: unknown;
    try {
      body = JSON.parse(text);
    } catch {
      throw `invalid: unreadable reply to ${cmd}`;
    }
    if (body && typeof body === "object") {
      const reply = body as { ok?: unknown; err?: unknown };
      if ("err" in reply) throw typeof reply.err === "string" ? reply.err : String(reply.err);
      if ("ok" in reply) return reply.ok;
    }
    throw `invalid: unreadable reply to ${cmd}`;
  }

  async listen(event: string, handler: EventHandler): Promise<number> {
    const { id, isNewEvent } = this.listeners.add(event, handler);
    if (isNewEvent)
      this.stream().addEventListener(event, (message) => this.deliver(event, message));
    return id;
  }

  async unlisten(event: string, id: number): Promise<void> {
    this.listeners.remove(event, id);
  }

  private stream(): EventSource {
    if (!this.source) {
      const window = encodeURIComponent(this.window);
      this.source = new EventSource(`${this.base}/events?window=${window}`, {
        withCredentials: true,
      });
    }
    return this.source;
  }

  private deliver(event: string, message: Event): void {
    const data = (message as MessageEvent<string>).data;
    let payload: unknown;
    try {
      payload = JSON.parse(data);
    } catch {
      return;
    }
    this.listeners.deliver(event, payload);
  }
}

/** A script message handler whose `postMessage` answers with a promise. */
export interface ReplyingHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface DesktopHost {
  webkit?: { messageHandlers?: Record<string, ReplyingHandler | undefined> };
  __tamselEvent?: (event: string, payload: unknown) => void;
}

/** The desktop program's message handler when the page runs in one of its windows. */
export function desktopHandler(host: object = globalThis): ReplyingHandler | null {
  return (host as DesktopHost).webkit?.messageHandlers?.tamsel ?? null;
}

/**
 * The desktop program's transport: a command is one message {cmd, args} whose
 * promise settles with the reply's JSON text or the error text; the program hands events to
 * `__tamselEvent(name, payload)`, which this transport installs on the page.
 */
export class WebKitTransport implements Transport {
  readonly window: string;
  private readonly handler: ReplyingHandler;
  private readonly listeners = new Listeners();

  constructor(window: string, handler: ReplyingHandler, host: object = globalThis) {
    this.window = window;
    this.handler = handler;
    (host as DesktopHost).__tamselEvent = (event, payload) =>
      this.listeners.deliver(event, payload);
  }

  async invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    let reply: unknown;
    try {
      reply = await this.handler.postMessage({ cmd, args });
    } catch (reason) {
      throw errorTextOf(reason);
    }
    // The reply's JSON text, so that an object keeps the program's key order.
    if (typeof reply !== "string") throw `invalid: unreadable reply to ${cmd}`;
    try {
      return JSON.parse(reply);
    } catch {
      throw `invalid: unreadable reply to ${cmd}`;
    }
  }

  async listen(event: string, handler: EventHandler): Promise<number> {
    const { id, isNewEvent } = this.listeners.add(event, handler);
    // The program hands a page that starts listening what it missed before (the
    // nudge its window shows): told only once the handler is in place, so what
    // it hands over finds it.
    if (isNewEvent)
      this.handler.postMessage({ cmd: "plugin:event|listen", args: { event } }).catch(() => undefined);
    return id;
  }

  async unlisten(event: string, id: number): Promise<void> {
    this.listeners.remove(event, id);
  }
}
