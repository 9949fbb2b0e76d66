// The simulated desktop in the test's tab: every window of the program is an
// iframe at its place on a 1440 x 900 screen, shown or hidden as the program
// says; /control/windows tells the same from the program's side.
import type { FrameLocator, Page } from "playwright-core";
import type { App } from "./harness";
import type { Sim } from "./sim";

export interface WindowInfo {
  label: string;
  title: string;
  visible: boolean;
  focused: boolean;
  x: number;
  y: number;
  width: number;
  height: number;
  always_on_top: boolean;
  ignore_cursor: boolean;
}

/** Opens the desktop at full size; the token becomes the session cookie. */
export async function openDesktop(app: App): Promise<void> {
  await app.page.setViewportSize({ width: 1440, height: 900 });
  await app.page.goto(new URL(`/?token=${app.sim.token}`, app.sim.url).toString());
}

/** The page of a window on the desktop. */
export function windowFrame(page: Page, label: string): FrameLocator {
  return page.frameLocator(`iframe.window[data-label="${label}"]`);
}

export async function windows(sim: Sim): Promise<WindowInfo[]> {
  const response = await sim.request("/control/windows");
  if (!response.ok) throw new Error(`/control/windows answered ${response.status}`);
  return (await response.json()) as WindowInfo[];
}

/** The window of `label`, or null when the program has none. */
export async function windowOf(sim: Sim, label: string): Promise<WindowInfo | null> {
  return (await windows(sim)).find((w) => w.label === label) ?? null;
}

/** A POST on the control API that must succeed. */
export async function control(sim: Sim, path: string, body: unknown): Promise<void> {
  const response = await sim.request(path, { method: "POST", body: JSON.stringify(body) });
  if (!response.ok) throw new Error(`${path} answered ${response.status}: ${await response.text()}`);
}
