// What the walks through the list screens share: opening the panel where a user
// would, reading the program's state and hosts file, and pictures of the screens.
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { artifactsDir } from "./browser";
import { startApp, type App } from "./harness";

export const DEADLINE_MS = 60000;
// A walk through several screens; a loaded machine takes its time.
export const WALK_TIMEOUT_MS = 300000;

export interface State {
  today: string;
  now: string;
  settings: { sites: { domain: string; group: string; on: boolean; name: string }[] };
  lifetime: { domain: string }[];
  unblock_requests: { id: string; kind: string; domain: string; reason: string; opens_at: string }[];
  alarms: { id: string; label: string; time: string; days: number[]; block_minutes: number | null; enabled: boolean }[];
  block_stretch: unknown;
}

export async function waitForRoute(page: Page, route: string): Promise<void> {
  await page.locator(`.tm-screen[data-route="${route}"]`).waitFor({ timeout: DEADLINE_MS });
}

export const state = async (app: App) => (await app.sim.invoke("get_state")) as State;
export const action = (page: Page) => page.locator(".tm-action");

/** A picture of the screen once its fades have run (endless ones, like the mascot's, keep going). */
export async function shot(page: Page, name: string): Promise<void> {
  await page.waitForFunction(
    () =>
      document
        .getAnimations()
        .every((a) => a.playState !== "running" || a.effect?.getTiming().iterations === Infinity),
    null,
    { timeout: DEADLINE_MS },
  );
  await page.screenshot({ path: `${artifactsDir()}/screen-${name}.png` });
}
export const hosts = (app: App) => readFileSync(app.sim.hostsPath, "utf8");

/** The panel on Today, with the day planner already seen today. */
export async function openPanel(app: App): Promise<void> {
  const snapshot = await state(app);
  await app.page.addInitScript((today: string) => localStorage.setItem("tm.planner.seen", today), snapshot.today);
  await app.open();
  await waitForRoute(app.page, "today");
}

/** The panel opened on a route by the native side. */
export async function openOn(app: App, route: string): Promise<void> {
  await openPanel(app);
  await app.sim.invoke("show_panel", { route });
  await waitForRoute(app.page, route);
}

/** The panel on the blocker, as a user reaches it. */
export async function openBlocker(options: { state?: unknown } = {}): Promise<App> {
  const app = await startApp(options);
  await openPanel(app);
  await app.page.getByRole("tab", { name: "Blocker" }).click();
  await waitForRoute(app.page, "blocker");
  return app;
}

export async function typeAndEnter(page: Page, label: string, text: string): Promise<void> {
  const field = page.getByRole("textbox", { name: label, exact: true });
  await field.fill(text);
  await field.press("Enter");
}

