// The panel frame in Chromium against tamsel-sim.
import type { Page, Request } from "playwright-core";
import { describe, expect, it } from "vitest";
import { startApp, useBrowser, type App } from "./harness";

useBrowser();

const DEADLINE_MS = 60000;

async function waitForRoute(page: Page, route: string): Promise<void> {
  await page.locator(`.tm-screen[data-route="${route}"]`).waitFor({ timeout: DEADLINE_MS });
}

async function litTab(page: Page): Promise<string | null> {
  const lit = page.locator('.tm-tabs [role="tab"][aria-selected="true"]');
  return (await lit.count()) ? lit.textContent() : null;
}

/** A panel that has already shown the planner today, so the start rule decides by the state. */
async function startWithoutPlanner(): Promise<App> {
  const app = await startApp();
  const snapshot = (await app.sim.invoke("get_state")) as { today: string };
  await app.page.addInitScript((today: string) => {
    localStorage.setItem("tm.planner.seen", today);
  }, snapshot.today);
  return app;
}

function setSizeCalls(page: Page): Array<{ width: number; height: number }> {
  const calls: Array<{ width: number; height: number }> = [];
  page.on("request", (request: Request) => {
    if (!request.url().endsWith("/invoke") || request.method() !== "POST") return;
    const body = JSON.parse(request.postData() ?? "{}");
    if (body.cmd === "plugin:window|set_size") calls.push(body.args.value.Logical);
  });
  return calls;
}

/** The guide mascot's blink and bob as they stand: the eyes' and the figure's transforms. */
function mascotPose(page: Page): Promise<string> {
  return page.evaluate(() =>
    [".quib-eyes", ".quib-figure"]
      .map((part) => (document.querySelector(`.tm-guide ${part}`) as HTMLElement).style.transform || "none")
      .join(" | "),
  );
}

/** The distinct poses the guide mascot shows over `ms`. */
async function posesOver(page: Page, ms: number): Promise<Set<string>> {
  const poses = new Set<string>();
  for (const end = Date.now() + ms; Date.now() < end; ) {
    poses.add(await mascotPose(page));
    await new Promise((resolve) => setTimeout(resolve, 40));
  }
  return poses;
}

describe("panel frame", () => {
  it("moves its mascot by composited layers while shown, a few poses a second, and rests it while hidden", async () => {
    const app = await startWithoutPlanner();
    // Loaded while its window is hidden, the mascot rests from the start.
    await app.open();
    await waitForRoute(app.page, "today");
    expect((await posesOver(app.page, 2600)).size).toBe(1);

    // The tray icon shows the window; the page learns it as it gains the focus.
    await app.sim.request("/control/tray/click", { method: "POST", body: "{}" });
    await app.page.evaluate(() => window.dispatchEvent(new Event("focus")));
    // Shown, it bobs (2.4 s) and blinks (4 s) within one blink: at the guide's
    // 40 px its one-pixel rise shows as up and down, its small eyes shut and open.
    const shown = [...(await posesOver(app.page, 4300))].map((pose) => pose.split(" | "));
    expect(new Set(shown.map(([, figure]) => figure))).toEqual(new Set(["none", "translateY(-3px)"]));
    expect(new Set(shown.map(([eyes]) => eyes))).toEqual(new Set(["none", "scaleY(0.1)"]));
    // No animation runs on it: nothing is drawn again between poses. The moving
    // parts are boxes of their own that move by transform alone.
    const parts = await app.page.evaluate(() =>
      [".quib-eyes", ".quib-figure"].map((part) => {
        const box = document.querySelector(`.tm-guide ${part}`) as HTMLElement;
        return { tag: box.tagName, layer: getComputedStyle(box).willChange };
      }),
    );
    expect(parts).toEqual([
      { tag: "SPAN", layer: "transform" },
      { tag: "SPAN", layer: "transform" },
    ]);
    expect(await app.page.evaluate(() => document.querySelector(".tm-guide .quib")!.getAnimations({ subtree: true }).length)).toBe(0);

    // Losing the focus hides the panel: the mascot rests again where it stands.
    await app.page.evaluate(() => window.dispatchEvent(new Event("blur")));
    await expect.poll(() => app.page.evaluate(() => document.documentElement.classList.contains("tm-window-hidden"))).toBe(true);
    expect((await posesOver(app.page, 2600)).size).toBe(1);
  });

  it("loads the Snapshot and opens on the route it calls for", async () => {
    const app = await startWithoutPlanner();
    await app.open();
    await waitForRoute(app.page, "today");
    expect(await litTab(app.page)).toBe("Today");
    expect(await app.page.locator("main").getAttribute("aria-label")).toBe("Tamsel menu");

    await app.sim.invoke("start_quick_block", { minutes: 30 });
    await app.page.reload();
    await waitForRoute(app.page, "blocked");
    expect(await litTab(app.page)).toBe("Blocker");
  });

  it("opens the planner on the first open of a day without a day plan", async () => {
    const app = await startApp();
    // The planner opens only in a panel that is shown: a click on the tray icon shows it.
    const click = await app.sim.request("/control/tray/click", { method: "POST", body: "{}" });
    expect(click.status).toBe(200);
    await app.open();
    await waitForRoute(app.page, "planner");
    expect(await app.page.locator(".tm-topbar").count()).toBe(0);
    expect(await app.page.locator(".tm-guide").count()).toBe(0);
    // Once a day: the next load starts on Today.
    await app.page.reload();
    await waitForRoute(app.page, "today");
    expect(await app.page.locator(".tm-guide").count()).toBe(1);
  });

  it("shows the error of a failed first load and loads again on Try again", async () => {
    const app = await startWithoutPlanner();
    await app.page.route("**/invoke", (route) => route.abort());
    await app.open();
    const alert = app.page.getByRole("alert");
    await alert.waitFor({ timeout: DEADLINE_MS });
    expect(await alert.locator("p").textContent()).toBe(
      "Can't reach Tamsel right now. Check your connection and try again.",
    );
    await app.page.unroute("**/invoke");
    await app.page.getByRole("button", { name: "Try again" }).click();
    await waitForRoute(app.page, "today");
  });

  it("follows navigate, ignoring unknown routes", async () => {
    const app = await startWithoutPlanner();
    await app.open();
    await waitForRoute(app.page, "today");

    await app.sim.invoke("show_panel", { route: "settings" });
    await waitForRoute(app.page, "settings");
    expect(await app.page.getByRole("button", { name: "Settings" }).getAttribute("aria-pressed")).toBe("true");
    expect(await litTab(app.page)).toBe(null);

    // An unknown route is ignored; the next known one is followed.
    await app.sim.invoke("show_panel", { route: "nowhere" });
    await app.sim.invoke("show_panel", { route: "forever" });
    await waitForRoute(app.page, "forever");
    expect(await litTab(app.page)).toBe("Blocker");
  });

  it("draws the arrow under the tray icon where it reaches it, and shows the running block on Quit", async () => {
    const app = await startWithoutPlanner();
    await app.open();
    await waitForRoute(app.page, "today");
    const arrowAt = () =>
      app.page.evaluate(() => document.querySelector<HTMLElement>(".tm-arrow")?.style.left ?? null);
    const panel = async () => {
      const windows = (await (await app.sim.request("/control/windows")).json()) as Array<{
        label: string;
        x: number;
        visible: boolean;
      }>;
      return windows.find((w) => w.label === "panel")!;
    };
    const clickAt = async (x: number) => {
      const response = await app.sim.request("/control/tray/click", { method: "POST", body: JSON.stringify({ x, y: 12 }) });
      expect(response.status).toBe(200);
    };
    const hide = async () => {
      // A click on the icon while the panel shows hides it.
      await clickAt(700);
      await expect.poll(async () => (await panel()).visible, { timeout: DEADLINE_MS }).toBe(false);
    };
    // A click right after the panel hid is ignored by the tray; clicks go on until one shows it.
    const showWithClickAt = (x: number) =>
      expect
        .poll(
          async () => {
            if (!(await panel()).visible) await clickAt(x);
            return (await panel()).visible;
          },
          { timeout: DEADLINE_MS, interval: 400 },
        )
        .toBe(true);

    expect(await arrowAt()).toBe(null);
    // A click in the middle of the menu bar: the panel is centred under the mouse.
    await showWithClickAt(700);
    await expect.poll(arrowAt, { timeout: DEADLINE_MS }).toBe(`${700 - (await panel()).x}px`);
    // Near the right edge the panel stops at the screen's margin, and an arrow kept inside its
    // corner could not point at the icon: none is drawn.
    await hide();
    await showWithClickAt(1435);
    expect(1435 - (await panel()).x).toBeGreaterThan(612);
    await expect.poll(arrowAt, { timeout: DEADLINE_MS }).toBe(null);
    // As far into the corner as the arrow reaches, it is drawn at the mouse.
    await hide();
    await showWithClickAt(1406);
    expect(1406 - (await panel()).x).toBe(612);
    await expect.poll(arrowAt, { timeout: DEADLINE_MS }).toBe("612px");
    // Opened from the tray menu the panel has no arrow.
    await hide();
    await app.sim.request("/control/tray/menu", { method: "POST", body: JSON.stringify({ id: "open" }) });
    await expect.poll(arrowAt, { timeout: DEADLINE_MS }).toBe(null);

    await app.sim.invoke("start_quick_block", { minutes: 30 });
    const quit = await app.sim.request("/control/tray/menu", { method: "POST", body: JSON.stringify({ id: "quit" }) });
    expect(quit.status).toBe(200);
    await waitForRoute(app.page, "blocked");
    expect(await litTab(app.page)).toBe("Blocker");
  });

  it("sizes its window to the content, between 200 and 460 high, 640 wide", async () => {
    const app = await startWithoutPlanner();
    const calls = setSizeCalls(app.page);
    await app.open();
    await waitForRoute(app.page, "today");
    const grow = (px: number) =>
      app.page.evaluate((h) => {
        const screen = document.querySelector(".tm-screen")!;
        screen.querySelector("#tm-filler")?.remove();
        // Only the filler counts: the screen's own content is set aside.
        for (const child of Array.from(screen.children)) (child as HTMLElement).style.display = "none";
        const filler = document.createElement("div");
        filler.id = "tm-filler";
        filler.style.height = `${h}px`;
        screen.appendChild(filler);
      }, px);
    const last = async (height: number) => {
      await expect.poll(() => calls.at(-1), { timeout: DEADLINE_MS }).toEqual({ width: 640, height });
    };
    await grow(0);
    await last(200);
    await grow(600);
    await last(460);
    {
      // The program sizes its panel window as asked.
      const panelSize = async () => {
        const windows = (await (await app.sim.request("/control/windows")).json()) as Array<{
          label: string;
          width: number;
          height: number;
        }>;
        const panel = windows.find((w) => w.label === "panel")!;
        return { width: panel.width, height: panel.height };
      };
      await expect.poll(panelSize, { timeout: DEADLINE_MS }).toEqual({ width: 640, height: 460 });
    }
    // 40 px of content comes to less than 200 in all.
    await grow(40);
    await last(200);
    // Between the bounds the height is the sum of the three parts plus 12.
    const parts = await app.page.evaluate(() => {
      const h = (s: string) => document.querySelector(s)?.getBoundingClientRect().height ?? 0;
      return { top: h(".tm-topbar"), bar: h(".tm-actionbar") };
    });
    await grow(300);
    const screen = await app.page.evaluate(() => document.querySelector(".tm-screen")!.getBoundingClientRect().height);
    await last(Math.round(parts.top + screen + parts.bar + 12));
  });

  it("goes back on Escape, hides the panel from Today, and opens Today on Control+T", async () => {
    const app = await startWithoutPlanner();
    const commands: string[] = [];
    app.page.on("request", (r) => {
      if (r.url().endsWith("/invoke")) commands.push(JSON.parse(r.postData() ?? "{}").cmd);
    });
    await app.open();
    await waitForRoute(app.page, "today");
    await app.page.getByRole("tab", { name: "Blocker" }).click();
    await waitForRoute(app.page, "blocker");
    await app.page.getByRole("button", { name: "Settings" }).click();
    await waitForRoute(app.page, "settings");
    await app.page.keyboard.press("Escape");
    await waitForRoute(app.page, "today");
    await app.page.keyboard.press("Escape");
    await expect.poll(() => commands.includes("hide_panel"), { timeout: DEADLINE_MS }).toBe(true);
    await app.page.getByRole("button", { name: "Need help?" }).click();
    await waitForRoute(app.page, "help");
    expect(await app.page.locator(".tm-guide").count()).toBe(0);
    await app.page.keyboard.press("Control+t");
    await waitForRoute(app.page, "today");
  });
});
