// Every screen as a person sees it on the simulated desktop, filled with the
// longest texts the pages take: each control is reached by a click at its
// centre, no text prints over other text, no text is cut off without an
// ellipsis, and the panel's window is as tall as its content within a frame of
// every change. Each screen leaves a picture in the artifacts directory.
import type { Frame, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { atRest } from "./atRest";
import { artifactsDir } from "./browser";
import { control, openDesktop, windowFrame, windowOf } from "./desktop";
import { startApp, useBrowser, type App } from "./harness";
import { probeGlyphs, probeLayout, type LayoutFault } from "./layoutProbe";
import { takePanelLag, watchPanelHeight } from "./windowHeight";

useBrowser();

const DEADLINE_MS = 60000;
const WALK_TIMEOUT_MS = 300000;
const CHECKIN_MIN = 5;

// The longest texts the pages take: a 120-character task title, long site
// names (80 characters), a long e-mail address.
const LONG_TITLE = "Reply to Anna about the invoice for the spring workshop series and attach the signed venue contract with all".padEnd(
  120,
  "s",
);
const TITLES = [
  LONG_TITLE,
  "Prepare the quarterly planning notes for the product review with the whole design and engineering team",
  "Write the migration guide",
  "Call the landlord about the heating in the back office before the weekend starts",
  "Answer mail",
  "Read the chapter on distributed consensus protocols and take notes for the reading group",
  "Plan week",
];
const LONG_SITE = "the-very-long-subdomain-name-used-for-testing-the-panel-layouts.example-news.com";
const LONG_FOREVER = "an-endless-scrolling-video-platform-for-everyone-all-day-long.streaming-site.net";
const LONG_EMAIL = "alexandra.konstantinopoulou-fitzgerald@interdisciplinary-research-institute.example.org";

const STATE = {
  onboarding_done: true,
  account: {
    signed_in: true,
    user_id: "user-1",
    email: LONG_EMAIL,
    name: "Alexandra Konstantinopoulou-Fitzgerald",
    balance_cents: 300,
    last_sync_at: null,
    sync_since: null,
  },
  settings: {
    nudges: {
      enabled: true,
      checkin_min: CHECKIN_MIN,
      drift_enabled: true,
      drift_grace_sec: 1,
      read_with_me: true,
      read_label: "Read with me",
      pause_when_sharing: true,
    },
  },
  schedules: [
    {
      id: "long",
      name: "Deep work mornings before the team's daily planning meeting",
      days_preset: "custom",
      days: [0, 1, 2, 3, 4],
      slots: [
        { id: "long-0", start: "08:00", end: "12:00", on: true },
        { id: "long-1", start: "13:00", end: "17:30", on: true },
        { id: "long-2", start: "20:00", end: "23:00", on: true },
      ],
      today_keeps: null,
      removed: false,
      updated_at: "2026-01-01T00:00:00.000Z",
    },
  ],
};

// Every panel route that show_panel reaches by name, before any session or block.
const PLAIN_ROUTES = [
  "today",
  "block_now",
  "blocker",
  "schedules",
  "sites",
  "forever",
  "adult",
  "settings",
  "nudges",
  "read_with_me",
  "chime",
  "ending_early",
  "permissions",
  "balance",
  "account",
  "alarms",
  "help",
  "planner",
];

type Faults = Record<string, string[]>;

async function shot(page: Page, frameLabel: string, name: string): Promise<void> {
  await page
    .locator(`iframe.window[data-label="${frameLabel}"]`)
    .screenshot({ path: `${artifactsDir()}/as-seen-${name}.png` });
}

function frameOf(page: Page, label: string): Frame {
  const frame = page.frames().find((f) => f.url().includes(`/${label}.html`));
  if (!frame) throw new Error(`no page of ${label} on the desktop`);
  return frame;
}

async function faultsNow(page: Page, label: string): Promise<string[]> {
  const frame = frameOf(page, label);
  const found: LayoutFault[] = [...(await frame.evaluate(probeLayout)), ...(await frame.evaluate(probeGlyphs))];
  return found.map((f) => `${f.kind}: ${f.what}`);
}

/**
 * The faults a person would see on a screen at rest: the window and its page
 * have stopped moving before each look, and a fault is counted when a second
 * look, once they are at rest again, still finds it (a change that was on its
 * way at the first look, such as a tick's, passes); what passes is only logged.
 */
async function steadyFaults(app: App, label: string, name: string): Promise<string[]> {
  const { page } = app;
  await atRest(app, label, DEADLINE_MS);
  const first = await faultsNow(page, label);
  if (!first.length) return first;
  await atRest(app, label, DEADLINE_MS);
  const second = new Set(await faultsNow(page, label));
  const passing = first.filter((line) => !second.has(line));
  if (passing.length) console.log(`${name}, gone at a second look:\n  ${passing.join("\n  ")}`);
  return first.filter((line) => second.has(line));
}

/** The faults of one screen, and its picture. */
async function look(app: App, label: string, name: string, faults: Faults): Promise<void> {
  const { page } = app;
  const lines = await steadyFaults(app, label, name);
  if (label === "panel") {
    // A screen taller than the window scrolls; its action stays in view.
    const action = await frameOf(page, label).evaluate(() => {
      const pill = document.querySelector(".tm-action");
      if (!pill) return null;
      const r = pill.getBoundingClientRect();
      return r.bottom <= innerHeight + 1 && r.top >= 0;
    });
    if (action === false) lines.push("action bar: out of the window");
  }
  if (lines.length) {
    faults[name] = lines;
    console.log(`${name}:\n  ${lines.join("\n  ")}`);
  }
  await shot(page, label, name);
}

async function panelRoute(app: App, route: string): Promise<void> {
  await app.sim.invoke("show_panel", { route });
  await windowFrame(app.page, "panel")
    .locator(`.tm-screen[data-route="${route}"]:not(.is-leaving)`)
    .waitFor({ timeout: DEADLINE_MS });
}

async function lagOf(page: Page, name: string, faults: Faults): Promise<void> {
  const lag = await takePanelLag(page);
  // One frame may pass between the content's change and the window's.
  if (lag.frames > 1) {
    (faults[name] ??= []).push(`window height: ${lag.frames} frames off (${lag.at})`);
    console.log(`${name}: window height ${lag.frames} frames off (${lag.at})`);
  }
}

describe("the pages as a person sees them", () => {
  it(
    "shows every panel screen whole, with its controls in reach and the window fitting it",
    async () => {
      const app = await startApp({ state: STATE });
      const { page, sim } = app;
      const faults: Faults = {};
      let tasks: Array<{ id: string }> = [];
      for (const title of TITLES) {
        tasks = ((await sim.invoke("add_task", { title, est_minutes: 25 })) as { tasks: Array<{ id: string }> }).tasks;
      }
      await sim.invoke("add_site", { domain: LONG_SITE, group: "news" });
      await sim.invoke("add_lifetime", { domain: LONG_FOREVER });
      // The planner was shown today: the panel opens where it is sent.
      const { today } = (await sim.invoke("get_state")) as { today: string };
      await page.addInitScript((day: string) => localStorage.setItem("tm.planner.seen", day), today);
      // The panel's page listens before it is sent anywhere: a route sent before
      // that would be lost, and it would open where it starts (the schedule's
      // block, while the clock is inside it).
      const listening = page.waitForResponse((r) => r.url().includes("/events?window=panel"), { timeout: DEADLINE_MS });
      await openDesktop(app);
      await page.locator('iframe.window[data-label="panel"]').waitFor({ state: "attached", timeout: DEADLINE_MS });
      await watchPanelHeight(page);
      const panel = windowFrame(page, "panel");
      await listening;
      await panel.locator(".tm-screen").waitFor({ state: "attached", timeout: DEADLINE_MS });
      // Its first showing counts as a re-open, which may take it to its start
      // route when the desktop page lets it know late; it is sent on once shown.
      await app.sim.invoke("show_panel");
      await page.waitForFunction(() => (document.activeElement as HTMLElement | null)?.dataset?.label === "panel", null, {
        timeout: DEADLINE_MS,
      });
      await panel.locator(".tm-screen:not(.is-leaving)").waitFor({ timeout: DEADLINE_MS });

      for (const route of PLAIN_ROUTES) {
        await panelRoute(app, route);
        await look(app, "panel", route, faults);
        await lagOf(page, route, faults);
      }

      // Screens of one thing: a task, a schedule, a request to unblock a site.
      await panelRoute(app, "today");
      await panel.getByRole("button", { name: `Open ${TITLES[0]}` }).click();
      await panel.locator('.tm-screen[data-route="task"]').waitFor({ timeout: DEADLINE_MS });
      await look(app, "panel", "task", faults);
      await lagOf(page, "task", faults);

      await panelRoute(app, "schedules");
      await panel.locator("button", { hasText: "8 AM–12 PM" }).first().click();
      await panel.locator('.tm-screen[data-route="schedule_edit"]').waitFor({ timeout: DEADLINE_MS });
      await look(app, "panel", "schedule_edit", faults);
      await lagOf(page, "schedule_edit", faults);

      await panelRoute(app, "forever");
      await panel.locator("button", { hasText: LONG_FOREVER }).first().click();
      await panel.locator('.tm-screen[data-route="unblock_request"]').waitFor({ timeout: DEADLINE_MS });
      await look(app, "panel", "unblock_request", faults);
      await lagOf(page, "unblock_request", faults);

      // A change on the same screen: the list grows and shrinks under the window.
      await panelRoute(app, "today");
      await takePanelLag(page);
      await sim.invoke("delete_task", { id: tasks[tasks.length - 1].id });
      await panel.getByRole("button", { name: `Open ${TITLES[TITLES.length - 1]}` }).waitFor({ state: "detached", timeout: DEADLINE_MS });
      await atRest(app, "panel", DEADLINE_MS);
      await sim.invoke("add_task", { title: TITLES[TITLES.length - 1], est_minutes: 25 });
      await panel.getByRole("button", { name: `Open ${TITLES[TITLES.length - 1]}` }).waitFor({ timeout: DEADLINE_MS });
      await look(app, "panel", "today-changed", faults);
      await lagOf(page, "today-changed", faults);

      // A session and its recap, then a running block.
      const first = ((await sim.invoke("get_state")) as { tasks: Array<{ id: string }> }).tasks[0];
      await sim.invoke("start_focus", { task_id: first.id, minutes: 25, block_distractions: false });
      await panel.locator('.tm-screen[data-route="active"]:not(.is-leaving)').waitFor({ timeout: DEADLINE_MS });
      await look(app, "panel", "active", faults);
      await sim.invoke("stop_focus", { done: false });
      await panel.locator('.tm-screen[data-route="recap"]:not(.is-leaving)').waitFor({ timeout: DEADLINE_MS });
      await look(app, "panel", "recap", faults);
      await sim.invoke("dismiss_recap");
      // The panel follows the recap's end back to Today before it is sent on.
      await panel.locator('.tm-screen[data-route="today"]:not(.is-leaving)').waitFor({ timeout: DEADLINE_MS });
      await sim.invoke("start_quick_block", { minutes: 30 });
      await panelRoute(app, "blocked");
      await look(app, "panel", "blocked", faults);
      await lagOf(page, "sessions", faults);

      // The planner's steps: the day's times, then the tasks picked as chips.
      await panelRoute(app, "planner");
      await panel.getByRole("button", { name: "Plan my day with me · 2 min" }).click();
      await panel.getByRole("button", { name: "Block these times" }).waitFor({ timeout: DEADLINE_MS });
      await look(app, "panel", "planner-times", faults);
      await panel.getByRole("button", { name: "Block these times" }).click();
      await panel.getByRole("list", { name: "Picked for today" }).waitFor({ timeout: DEADLINE_MS });
      await look(app, "panel", "planner-tasks", faults);
      await lagOf(page, "planner", faults);

      expect(faults).toEqual({});
    },
    WALK_TIMEOUT_MS,
  );

  it(
    "shows each onboarding step whole with a long e-mail address",
    async () => {
      const app = await startApp();
      const { page, sim } = app;
      const faults: Faults = {};
      await control(sim, "/control/grants", { rule: false, automation: "undetermined" });
      await openDesktop(app);
      await expect.poll(async () => (await windowOf(sim, "onboarding"))?.visible, { timeout: DEADLINE_MS }).toBe(true);
      const ob = windowFrame(page, "onboarding");

      await ob.getByRole("button", { name: "Get started" }).waitFor({ timeout: DEADLINE_MS });
      await look(app, "onboarding", "onboarding-1", faults);
      await ob.getByRole("button", { name: "Get started" }).click();

      await ob.getByLabel("Email").fill(LONG_EMAIL);
      await ob.getByLabel("Password").fill("a long enough password");
      await look(app, "onboarding", "onboarding-2", faults);
      await ob.getByRole("button", { name: "Continue offline" }).click();

      await ob.getByRole("button", { name: "Set my schedule" }).waitFor({ timeout: DEADLINE_MS });
      await look(app, "onboarding", "onboarding-3", faults);
      await ob.getByRole("button", { name: "Monday", exact: true }).click();
      await ob.getByRole("button", { name: "Set my schedule" }).click();

      await ob.getByRole("button", { name: "Skip for now" }).waitFor({ timeout: DEADLINE_MS });
      await look(app, "onboarding", "onboarding-4", faults);
      await ob.getByRole("button", { name: "Skip for now" }).click();

      await ob.getByRole("button", { name: "Done" }).waitFor({ timeout: DEADLINE_MS });
      await look(app, "onboarding", "onboarding-5", faults);

      expect(faults).toEqual({});
    },
    WALK_TIMEOUT_MS,
  );

  it(
    "shows the banner's cards and the strip whole with a long task title",
    async () => {
      const app = await startApp({ state: STATE });
      const { page, sim } = app;
      const faults: Faults = {};
      const streams = ["banner", "marquee"].map((label) =>
        page.waitForResponse((r) => r.url().includes(`/events?window=${label}`), { timeout: DEADLINE_MS }),
      );
      await openDesktop(app);
      await Promise.all(streams);

      await control(sim, "/control/front-app", { name: "Xcode", bundle_id: "com.apple.dt.Xcode", pid: 500, browser_url: null });
      const added = (await sim.invoke("add_task", { title: LONG_TITLE, est_minutes: 25 })) as { tasks: Array<{ id: string }> };
      await sim.invoke("start_focus", { task_id: added.tasks[0].id, minutes: 25, block_distractions: false });
      await expect
        .poll(async () => ((await sim.invoke("get_state")) as { focus: { on_task_apps: string[] } }).focus.on_task_apps, {
          timeout: DEADLINE_MS,
        })
        .toEqual(["Xcode"]);

      await control(sim, "/control/clock", { advance_s: CHECKIN_MIN * 60 + 1 });
      const banner = windowFrame(page, "banner");
      await banner.getByRole("status", { name: "Focus check-in" }).waitFor({ timeout: DEADLINE_MS });
      await look(app, "banner", "banner-checkin", faults);
      await control(sim, "/control/clock", { advance_s: 9 });
      await expect.poll(async () => (await windowOf(sim, "banner"))?.visible, { timeout: DEADLINE_MS }).toBe(false);

      await control(sim, "/control/front-app", {
        name: "Interdisciplinary Research Collaboration Suite",
        bundle_id: "org.example.suite",
        pid: 501,
        browser_url: null,
      });
      await banner.getByRole("alert", { name: "Back to your task" }).waitFor({ timeout: DEADLINE_MS });
      await look(app, "banner", "banner-drift", faults);

      await control(sim, "/control/clock", { advance_s: CHECKIN_MIN * 60 });
      await windowFrame(page, "marquee").getByRole("marquee").waitFor({ timeout: DEADLINE_MS });
      await look(app, "marquee", "strip", faults);

      // The tray's title marks a paused session with its own sign.
      const title = page.locator("#tray-title");
      await expect.poll(() => title.textContent(), { timeout: DEADLINE_MS }).toMatch(/^\S+ \d/);
      const running = [...((await title.textContent()) ?? "")][0];
      await sim.invoke("pause_focus");
      await expect.poll(async () => [...((await title.textContent()) ?? "")][0], { timeout: DEADLINE_MS }).not.toBe(running);
      const tray = await page.evaluate(probeGlyphs);
      if (tray.length) {
        faults["tray"] = tray.map((f) => `${f.kind}: ${f.what}`);
        console.log(`tray:\n  ${faults["tray"].join("\n  ")}`);
      }
      await page.locator("#menubar").screenshot({ path: `${artifactsDir()}/as-seen-tray-paused.png` });

      expect(faults).toEqual({});
    },
    WALK_TIMEOUT_MS,
  );
});
