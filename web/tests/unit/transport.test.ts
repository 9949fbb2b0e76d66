import { afterEach, describe, expect, it, vi } from "vitest";
import {
  HttpTransport,
  WebKitTransport,
  desktopHandler,
  windowOfPath,
} from "../../src/shared/transport";

afterEach(() => {
  vi.unstubAllGlobals();
});

function answer(status: number, body: string) {
  return vi.fn(async () => new Response(body, { status }));
}

describe("invoke over HTTP", () => {
  it("sends the command, its arguments and the page's window", async () => {
    const fetch = answer(200, '{"ok":{"streak":3}}');
    vi.stubGlobal("fetch", fetch);
    const reply = await new HttpTransport("banner").invoke("nudge_action", { action: "dismiss" });
    expect(reply).toEqual({ streak: 3 });
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("/invoke");
    expect(init.method).toBe("POST");
    expect(JSON.parse(String(init.body))).toEqual({
      cmd: "nudge_action",
      args: { action: "dismiss" },
      window: "banner",
    });
  });

  it.each([
    ["a command error", answer(200, '{"err":"invalid: minutes must be 5 to 720"}'), "invalid: minutes must be 5 to 720"],
    ["a null reply is a reply", answer(200, '{"ok":null}'), null],
    ["a refused request", answer(401, "missing or wrong token\n"), "missing or wrong token"],
    ["an empty refusal", answer(500, ""), "HTTP 500"],
    ["an unreadable reply", answer(200, "<html>"), "invalid: unreadable reply to get_state"],
    ["a reply of neither kind", answer(200, '{"value":1}'), "invalid: unreadable reply to get_state"],
    [
      "no connection",
      vi.fn(async () => {
        throw new TypeError("Failed to fetch");
      }),
      "offline: Failed to fetch",
    ],
  ])("%s", async (_, fetch, want) => {
    vi.stubGlobal("fetch", fetch);
    const call = new HttpTransport("panel").invoke("get_state");
    if (want === null) await expect(call).resolves.toBeNull();
    else await expect(call).rejects.toBe(want);
  });
});

class FakeEventSource {
  static made: FakeEventSource[] = [];
  readonly listeners = new Map<string, Array<(e: MessageEvent) => void>>();
  constructor(readonly url: string) {
    FakeEventSource.made.push(this);
  }
  addEventListener(event: string, listener: (e: MessageEvent) => void) {
    this.listeners.set(event, [...(this.listeners.get(event) ?? []), listener]);
  }
  push(event: string, data: string) {
    for (const l of this.listeners.get(event) ?? []) l(new MessageEvent(event, { data }));
  }
}

describe("events over one stream", () => {
  it("opens one stream for the window and delivers each payload to the listeners of its event", async () => {
    FakeEventSource.made = [];
    vi.stubGlobal("EventSource", FakeEventSource);
    const transport = new HttpTransport("panel");
    const got: unknown[] = [];
    const a = await transport.listen("navigate", (p) => got.push(["a", p]));
    await transport.listen("navigate", (p) => got.push(["b", p]));
    await transport.listen("tick", (p) => got.push(["tick", p]));
    expect(FakeEventSource.made.map((s) => s.url)).toEqual(["/events?window=panel"]);
    const stream = FakeEventSource.made[0];
    stream.push("navigate", '{"route":"today"}');
    await transport.unlisten("navigate", a);
    stream.push("navigate", '{"route":"blocker"}');
    stream.push("navigate", "not json");
    expect(got).toEqual([
      ["a", { route: "today" }],
      ["b", { route: "today" }],
      ["b", { route: "blocker" }],
    ]);
  });
});

describe("window of a page", () => {
  it.each([
    ["/panel.html", "panel"],
    ["/marquee.html", "marquee"],
    ["/onboarding", "onboarding"],
    ["/", "panel"],
  ])("%s is %s", (path, window) => {
    expect(windowOfPath(path)).toBe(window);
  });
});

describe("the desktop program's message handler", () => {
  it("is found only where the program registered it", () => {
    const handler = { postMessage: async () => null };
    expect(desktopHandler({ webkit: { messageHandlers: { tamsel: handler } } })).toBe(handler);
    expect(desktopHandler({ webkit: { messageHandlers: {} } })).toBeNull();
    expect(desktopHandler({})).toBeNull();
  });

  it("sends the command and its arguments as one message", async () => {
    const postMessage = vi.fn(async () => '{"streak":3}');
    const transport = new WebKitTransport("banner", { postMessage }, {});
    await expect(transport.invoke("nudge_action", { action: "dismiss" })).resolves.toEqual({
      streak: 3,
    });
    await transport.invoke("get_state");
    expect(postMessage.mock.calls).toEqual([
      [{ cmd: "nudge_action", args: { action: "dismiss" } }],
      [{ cmd: "get_state", args: {} }],
    ]);
  });

  it.each([
    ["an object keeps the program's key order", '{"hosts":false,"notifications":true,"automation":true}',
      { hosts: false, notifications: true, automation: true }],
    ["null", "null", null],
    ["a text", '"x"', "x"],
  ])("parses the reply's JSON text: %s", async (_, text, value) => {
    const transport = new WebKitTransport("panel", { postMessage: async () => text }, {});
    const reply = await transport.invoke("check_permissions");
    expect(reply).toEqual(value);
    if (value && typeof value === "object") expect(Object.keys(reply as object)).toEqual(Object.keys(value));
  });

  it.each([
    ["an unreadable text", "<html>"],
    ["a value that is no text", { hosts: true }],
  ])("rejects %s as an unreadable reply", async (_, reply) => {
    const transport = new WebKitTransport("panel", { postMessage: async () => reply }, {});
    await expect(transport.invoke("get_state")).rejects.toBe("invalid: unreadable reply to get_state");
  });

  it.each([
    ["an error text", "block_running: Tamsel can't quit while a block is running."],
    ["an error object", new Error("Command nope not found")],
  ])("rejects with the text of %s", async (_, reason) => {
    const transport = new WebKitTransport("panel", { postMessage: async () => Promise.reject(reason) }, {});
    const text = reason instanceof Error ? reason.message : reason;
    await expect(transport.invoke("quit_app")).rejects.toBe(text);
  });

  it("tells the program once of each event the page starts to listen to", async () => {
    const postMessage = vi.fn(async () => null);
    const transport = new WebKitTransport("banner", { postMessage }, {});
    const nudge = await transport.listen("nudge", () => undefined);
    await transport.listen("nudge_hide", () => undefined);
    await transport.listen("nudge", () => undefined);
    await transport.unlisten("nudge", nudge);
    expect(postMessage.mock.calls).toEqual([
      [{ cmd: "plugin:event|listen", args: { event: "nudge" } }],
      [{ cmd: "plugin:event|listen", args: { event: "nudge_hide" } }],
    ]);
    // A program that refuses it changes nothing for the page.
    const refusing = new WebKitTransport("banner", { postMessage: async () => Promise.reject("no") }, {});
    await expect(refusing.listen("nudge", () => undefined)).resolves.toBe(1);
  });

  it("delivers the events the program hands to the page's entry", async () => {
    const host: { __tamselEvent?: (event: string, payload: unknown) => void } = {};
    const transport = new WebKitTransport("panel", { postMessage: async () => null }, host);
    const got: unknown[] = [];
    const a = await transport.listen("navigate", (p) => got.push(["a", p]));
    await transport.listen("navigate", (p) => got.push(["b", p]));
    host.__tamselEvent?.("navigate", { route: "today" });
    await transport.unlisten("navigate", a);
    host.__tamselEvent?.("navigate", { route: "blocked" });
    host.__tamselEvent?.("tick", { now: 1 });
    expect(got).toEqual([
      ["a", { route: "today" }],
      ["b", { route: "today" }],
      ["b", { route: "blocked" }],
    ]);
  });
});
