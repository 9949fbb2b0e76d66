// Nudges as the user sees them on the simulated desktop during a focus session:
// the check-in card in the banner on the moved clock, a drift card when the front
// app moves away, the read-along strip with the second drift card, and the cards
// sliding out before their window hides.
import type { Frame, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { artifactsDir } from "./browser";
import { control, openDesktop, windowFrame, windowOf } from "./desktop";
import { startApp, useBrowser, type App } from "./harness";

useBrowser();

const DEADLINE_MS = 60000;
const WALK_TIMEOUT_MS = 300000;
const CHECKIN_MIN = 5;

// Drift nudges on with a grace of one second; check-ins every five minutes.
const STATE = {
  onboarding_done: true,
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
};

async function shot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: `${artifactsDir()}/nudges-${name}.png` });
}

async function advance(app: App, seconds: number): Promise<void> {
  await control(app.sim, "/control/clock", { advance_s: seconds });
}

/** The page of a window, once its nudge stream is open on the program's side. */
async function framesWithStreams(app: App, labels: string[]): Promise<Record<string, Frame>> {
  const streams = labels.map((label) =>
    app.page.waitForResponse((r) => r.url().includes(`/events?window=${label}`), { timeout: DEADLINE_MS }),
  );
  await openDesktop(app);
  await Promise.all(streams);
  const frames: Record<string, Frame> = {};
  for (const label of labels) {
    const frame = app.page.frames().find((f) => f.url().includes(`/${label}.html`));
    if (!frame) throw new Error(`no page of ${label} on the desktop`);
    frames[label] = frame;
  }
  return frames;
}

/** Records the animations that end in a page, so a test can tell that an exit played. */
async function recordAnimationEnds(frame: Frame): Promise<void> {
  await frame.evaluate(() => {
    const w = window as unknown as { ended: string[] };
    w.ended = [];
    document.addEventListener("animationend", (e) => w.ended.push(e.animationName), true);
  });
}

async function endedAnimations(frame: Frame): Promise<string[]> {
  return frame.evaluate(() => (window as unknown as { ended: string[] }).ended.splice(0));
}

async function visible(app: App, label: string): Promise<boolean | undefined> {
  return (await windowOf(app.sim, label))?.visible;
}

describe("nudges on the desktop", () => {
  it("checks in, notices a drift, reads along and slides the cards out", async () => {
    const app = await startApp({ state: STATE });
    const { page, sim } = app;
    const frames = await framesWithStreams(app, ["banner", "marquee"]);
    await recordAnimationEnds(frames.banner);
    const banner = windowFrame(page, "banner");
    const strip = windowFrame(page, "marquee");

    // The task lists no apps: the app in front when the session starts is learned
    // as on task, which also tells that the nudges follow the session.
    await control(sim, "/control/front-app", { name: "Xcode", bundle_id: "com.apple.dt.Xcode", pid: 500, browser_url: null });
    const added = (await sim.invoke("add_task", { title: "Write report", est_minutes: 25 })) as {
      tasks: Array<{ id: string }>;
    };
    await sim.invoke("start_focus", { task_id: added.tasks[0].id, minutes: 25, block_distractions: false });
    await expect
      .poll(async () => ((await sim.invoke("get_state")) as { focus: { on_task_apps: string[] } }).focus.on_task_apps, {
        timeout: DEADLINE_MS,
      })
      .toEqual(["Xcode"]);

    // The check-in comes one interval into the session. It hides itself 8 s later
    // (on the program's clock and the page's), so only its texts are read here; the
    // count and its pause under the pointer are the card's own unit test.
    await advance(app, CHECKIN_MIN * 60 + 1);
    const checkin = banner.getByRole("status", { name: "Focus check-in" });
    await checkin.getByText("Still on “Write report”?").waitFor({ timeout: DEADLINE_MS });
    // The program shows the window after it sent the card to the page: the page
    // may draw the card first.
    await expect
      .poll(() => windowOf(sim, "banner"), { timeout: DEADLINE_MS })
      .toMatchObject({ visible: true, focused: false, width: 560, height: 220 });
    await shot(page, "checkin");

    // Its time runs out: the program hides it, the card slides up, then the window hides.
    await advance(app, 9);
    await expect.poll(() => banner.locator(".tm-banner-card").count(), { timeout: DEADLINE_MS }).toBe(0);
    expect(await endedAnimations(frames.banner)).toContain("tm-banner-out");
    await expect.poll(() => visible(app, "banner"), { timeout: DEADLINE_MS }).toBe(false);

    // Another app in front is a drift.
    await control(sim, "/control/front-app", { name: "Slack", bundle_id: "com.tinyspeck.slackmacgap", pid: 501, browser_url: null });
    const drift = banner.getByRole("alert", { name: "Back to your task" });
    await drift.getByText(/^Quib noticed: you switched to Slack \d+ s ago$/).waitFor({ timeout: DEADLINE_MS });
    await drift.getByText("Back to “Write report”").waitFor({ timeout: DEADLINE_MS });
    expect(await drift.locator(".quib.pose-sad").count()).toBe(1);
    await expect.poll(() => visible(app, "banner"), { timeout: DEADLINE_MS }).toBe(true);
    await shot(page, "drift");
    expect(await strip.getByRole("marquee").count()).toBe(0);

    // One interval later the card comes again, with the read-along strip.
    await advance(app, CHECKIN_MIN * 60);
    await drift.getByText("Quib noticed: you switched to Slack 5 min ago").waitFor({ timeout: DEADLINE_MS });
    const stage = strip.getByRole("marquee");
    await stage.waitFor({ timeout: DEADLINE_MS });
    expect(await stage.getAttribute("aria-label")).toMatch(/^Read with me: \S/);
    await expect
      .poll(
        async () => {
          const strip = await windowOf(sim, "marquee");
          return [strip?.visible, strip?.ignore_cursor, strip?.height];
        },
        { timeout: DEADLINE_MS },
      )
      .toEqual([true, true, 120]);
    // The words light up as they pass the lift point.
    await expect
      .poll(
        () =>
          frames.marquee.evaluate(() =>
            [...document.querySelectorAll(".tm-strip-word")].some((w) => getComputedStyle(w).opacity === "1"),
          ),
        { timeout: DEADLINE_MS },
      )
      .toBe(true);
    await shot(page, "read-along");

    // "Take me back": the card slides out, both windows hide, Xcode comes back.
    await drift.getByRole("button", { name: "Take me back" }).click();
    await expect.poll(() => banner.locator(".tm-banner-card").count(), { timeout: DEADLINE_MS }).toBe(0);
    expect(await endedAnimations(frames.banner)).toContain("tm-banner-out");
    await expect.poll(() => visible(app, "banner"), { timeout: DEADLINE_MS }).toBe(false);
    await expect.poll(() => visible(app, "marquee"), { timeout: DEADLINE_MS }).toBe(false);
    expect(await strip.getByRole("marquee").count()).toBe(0);
    const activated = (await (await sim.request("/control/activated")).json()) as Array<{ name: string }>;
    expect(activated.map((a) => a.name)).toEqual(["Xcode"]);
  }, WALK_TIMEOUT_MS);
});
