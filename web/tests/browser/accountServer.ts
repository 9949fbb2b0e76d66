// Starts the built reference account server (TAMSEL_REFERENCE_SERVER) for one test:
// on 127.0.0.1, with the accounts the test names; stopped when the test ends.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { onTestFinished } from "vitest";

const FIRST_LINE = /^reference-server (http:\/\/127\.0\.0\.1:\d+)$/;
const START_DEADLINE_MS = 60000;

export interface AccountSeed {
  email: string;
  password: string;
  /** Arrives as one top-up in the account's ledger. */
  balanceCents?: number;
}

export interface AccountServer {
  /** "http://127.0.0.1:<port>", for TAMSEL_API_URL. */
  url: string;
}

export async function startAccountServer(accounts: AccountSeed[] = []): Promise<AccountServer> {
  const path = process.env.TAMSEL_REFERENCE_SERVER;
  if (!path) throw new Error("TAMSEL_REFERENCE_SERVER must name the built tamsel-reference-server");
  const args = accounts.flatMap((a) => ["--account", a.email, a.password, String(a.balanceCents ?? 0)]);
  const child = spawn(path, args, { stdio: ["ignore", "pipe", "inherit"] });
  onTestFinished(async () => {
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await exited;
    }
  });
  const url = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the account server printed no first line")), START_DEADLINE_MS);
    createInterface({ input: child.stdout! }).once("line", (line) => {
      clearTimeout(timer);
      const match = FIRST_LINE.exec(line);
      if (match) resolve(match[1]);
      else reject(new Error(`unexpected first line: ${line}`));
    });
    child.once("exit", (code) => reject(new Error(`the account server exited with ${code}`)));
  });
  return { url };
}
