// Where a test opens the pages. tamsel-sim serves them itself (the page server
// sets the session cookie from `?token=`); a program built without its page
// server gets a stand-in on loopback that serves web/dist and passes /invoke and
// /events through to the program with the token, and can add events of its own
// to a window's stream, as the desktop shell does.
import { createReadStream, existsSync, statSync } from "node:fs";
import { createServer, request as httpRequest, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize } from "node:path";
import type { Sim } from "./sim";

const DIST = join(import.meta.dirname, "../../dist");

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

export interface PageHost {
  kind: "sim" | "stand-in";
  /** The address that opens a page of the program, with the token where needed. */
  pageUrl(page: string, hash?: string): string;
  /** Pushes an event to the pages of one window (stand-in only). */
  emit?(window: string, event: string, payload: unknown): void;
  close(): Promise<void>;
}

export async function simServesPages(sim: Sim): Promise<boolean> {
  const response = await fetch(new URL(`/panel.html?token=${sim.token}`, sim.url), { redirect: "manual" });
  await response.body?.cancel();
  return response.status === 200 || (response.status >= 300 && response.status < 400);
}

export async function openPageHost(sim: Sim, options: { standIn?: boolean } = {}): Promise<PageHost> {
  if (!options.standIn && (await simServesPages(sim))) {
    return {
      kind: "sim",
      pageUrl: (page, hash = "") => new URL(`/${page}.html?token=${sim.token}${hash}`, sim.url).toString(),
      close: async () => undefined,
    };
  }
  return standIn(sim);
}

async function standIn(sim: Sim): Promise<PageHost> {
  const streams = new Map<string, Set<ServerResponse>>();
  const target = new URL(sim.url);

  const pass = (req: IncomingMessage, res: ServerResponse, path: string, window?: string) => {
    const upstream = httpRequest(
      {
        host: target.hostname,
        port: target.port,
        method: req.method,
        path,
        headers: {
          "Content-Type": req.headers["content-type"] ?? "application/json",
          Authorization: `Bearer ${sim.token}`,
        },
      },
      (answer) => {
        res.writeHead(answer.statusCode ?? 502, answer.headers);
        if (window) {
          const set = streams.get(window) ?? new Set();
          set.add(res);
          streams.set(window, set);
          res.on("close", () => set.delete(res));
        }
        answer.pipe(res);
      },
    );
    upstream.on("error", () => res.destroy());
    req.pipe(upstream);
  };

  const server: Server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://stand-in");
    if (req.method === "POST" && url.pathname === "/invoke") return pass(req, res, "/invoke");
    if (url.pathname === "/events") {
      const window = url.searchParams.get("window") ?? "panel";
      return pass(req, res, `/events?window=${encodeURIComponent(window)}&token=${sim.token}`, window);
    }
    let file = normalize(join(DIST, url.pathname));
    if (!file.startsWith(DIST) || url.pathname === "/") {
      res.writeHead(404).end();
      return;
    }
    if (!existsSync(file) && existsSync(`${file}.html`)) file = `${file}.html`;
    if (!existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(res);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;

  return {
    kind: "stand-in",
    pageUrl: (page, hash = "") => `http://127.0.0.1:${port}/${page}.html${hash}`,
    emit(window, event, payload) {
      const frame = `event: ${event}\ndata: ${JSON.stringify(payload)}\n\n`;
      for (const res of streams.get(window) ?? []) res.write(frame);
    },
    close: () =>
      new Promise<void>((resolve) => {
        for (const set of streams.values()) for (const res of set) res.destroy();
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}
