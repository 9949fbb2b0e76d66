// Starts the built tamsel-sim for a browser test: a temporary data directory and
// hosts file, no account server, the first line read for its address and token.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, openSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

const FIRST_LINE = /^tamsel-sim (http:\/\/127\.0\.0\.1:(\d+)\/) token=(\S+)$/;
const START_DEADLINE_MS = 60000;

export interface Sim {
  /** "http://127.0.0.1:<port>/" */
  url: string;
  port: number;
  token: string;
  dataDir: string;
  hostsPath: string;
  stderrPath: string;
  /** Calls a page command as a page of `window` would; rejects with the error text. */
  invoke(cmd: string, args?: Record<string, unknown>, window?: string): Promise<unknown>;
  /** A GET or POST on the program with the token. */
  request(path: string, init?: RequestInit): Promise<Response>;
  stop(): Promise<void>;
}

export interface SimOptions {
  env?: Record<string, string>;
  /** Written as state.json before the start. */
  state?: unknown;
}

export function simPath(): string {
  const path = process.env.TAMSEL_SIM;
  if (!path) throw new Error("TAMSEL_SIM must name the built tamsel-sim");
  return path;
}

export async function startSim(options: SimOptions = {}): Promise<Sim> {
  const root = mkdtempSync(join(tmpdir(), "tamsel-web-"));
  const dataDir = join(root, "data");
  const hostsPath = join(root, "hosts");
  const stderrPath = join(root, "stderr.txt");
  writeFileSync(hostsPath, "127.0.0.1 localhost\n");
  await import("node:fs/promises").then((fs) => fs.mkdir(dataDir));
  if (options.state !== undefined) writeFileSync(join(dataDir, "state.json"), JSON.stringify(options.state));

  const env: Record<string, string> = { ...process.env } as Record<string, string>;
  delete env.TAMSEL_DRY_RUN;
  Object.assign(env, {
    TAMSEL_DATA_DIR: dataDir,
    // No account server: nothing listens on the discard port.
    TAMSEL_API_URL: "http://127.0.0.1:9",
    HOME: root,
    ...options.env,
  });
  const child: ChildProcess = spawn(simPath(), ["--port", "0", "--hosts", hostsPath], {
    env,
    stdio: ["ignore", "pipe", openSync(stderrPath, "w")],
  });

  const first = await new Promise<RegExpExecArray>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("tamsel-sim printed no first line")), START_DEADLINE_MS);
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => {
      clearTimeout(timer);
      const match = FIRST_LINE.exec(line);
      if (match) resolve(match);
      else reject(new Error(`unexpected first line: ${line}`));
    });
    child.once("exit", (code) => reject(new Error(`tamsel-sim exited with ${code}`)));
  });
  const [, url, port, token] = first;

  const request = (path: string, init: RequestInit = {}) =>
    fetch(new URL(path, url), {
      ...init,
      headers: { Authorization: `Bearer ${token}`, ...(init.headers ?? {}) },
    });

  return {
    url,
    port: Number(port),
    token,
    dataDir,
    hostsPath,
    stderrPath,
    request,
    async invoke(cmd, args = {}, window = "panel") {
      const response = await request("/invoke", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ cmd, args, window }),
      });
      const body = (await response.json()) as { ok?: unknown; err?: string };
      if ("err" in body) throw body.err;
      return body.ok;
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.once("exit", resolve));
        child.kill("SIGTERM");
        await exited;
      }
      rmSync(root, { recursive: true, force: true });
    },
  };
}
