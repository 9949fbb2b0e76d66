// The settings, account, balance, permission and guide screens in Chromium against
// tamsel-sim, with the reference account server beside it where an account is needed.
import type { Page, Request } from "playwright-core";
import { describe, expect, it } from "vitest";
import { startAccountServer } from "./accountServer";
import { pressTwiceWhileShaking } from "./actionShake";
import { artifactsDir } from "./browser";
import { startApp, useBrowser, type App, type AppOptions } from "./harness";

useBrowser();

const DEADLINE_MS = 60000;
// A walk through several screens; a loaded machine takes its time.
const WALK_TIMEOUT_MS = 300000;
const HALF_PAST_CHIME = { enabled: true, from: "08:30", to: "20:00", sound: "Glass" };

interface State {
  today: string;
  presenting: boolean;
  account: { signed_in: boolean; email: string | null; balance_cents: number };
  settings: {
    nudges: { enabled: boolean; checkin_min: number; drift_enabled: boolean; read_with_me: boolean; read_label: string };
    chime: { enabled: boolean; from: string; to: string };
  };
  block_stretch: { ends_at: string } | null;
}

async function waitForRoute(page: Page, route: string): Promise<void> {
  await page.locator(`.tm-screen[data-route="${route}"]`).waitFor({ timeout: DEADLINE_MS });
}

/** The panel on Today, with the day's planner already seen and the guide's voice off. */
async function openPanel(options: AppOptions = {}): Promise<App> {
  const app = await startApp(options);
  const snapshot = (await app.sim.invoke("get_state")) as State;
  await app.page.addInitScript((today: string) => {
    localStorage.setItem("tm.planner.seen", today);
    localStorage.setItem("tm.help.voice", "0");
  }, snapshot.today);
  await app.open();
  await waitForRoute(app.page, "today");
  return app;
}

const state = async (app: App) => (await app.sim.invoke("get_state")) as State;
const row = (page: Page, title: string) => page.getByRole("button", { name: new RegExp(`^${title}`) });
const action = (page: Page) => page.locator(".tm-action");
const shot = (page: Page, name: string) => page.screenshot({ path: `${artifactsDir()}/screen-${name}.png` });

/** Counts the page's calls of one command from now on. */
function countCalls(page: Page, command: string): () => number {
  let calls = 0;
  page.on("request", (r: Request) => {
    if (r.url().endsWith("/invoke") && (r.postData() ?? "").includes(`"cmd":"${command}"`)) calls += 1;
  });
  return () => calls;
}

async function openSettings(page: Page): Promise<void> {
  await page.getByRole("button", { name: "Settings", exact: true }).click();
  await waitForRoute(page, "settings");
}

async function grant(app: App, grants: { rule?: boolean; automation?: string }): Promise<void> {
  const response = await app.sim.request("/control/grants", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(grants),
  });
  expect(response.status).toBe(200);
}

describe("settings", () => {
  it("shows every setting's value and saves the nudges at once", async () => {
    const app = await openPanel({ state: { settings: { chime: HALF_PAST_CHIME } } });
    const { page } = app;
    await grant(app, { rule: true, automation: "granted" });
    await openSettings(page);
    for (const [title, value] of [
      ["Stay-on-task nudges", "Every 15 min"],
      ["Read with me", "Reads a line aloud with you"],
      ["Hourly chime", "8:30 AM – 8 PM"],
      ["Account", "Not signed in"],
      ["Blocked forever", "0 sites · adult sites on"],
      ["Alarms", "None set"],
      ["Balance", "$0 · top up from $5"],
      ["Ending early", "$1 · 5 min wait"],
      ["Permissions", "All allowed"],
    ]) {
      await row(page, title).filter({ hasText: value }).waitFor({ timeout: DEADLINE_MS });
    }
    expect(await page.getByRole("button", { name: "Quit Tamsel" }).count()).toBe(1);
    await shot(page, "settings");

    // Nudges: a new interval is stored; switched off, the interval ignores presses.
    await row(page, "Stay-on-task nudges").click();
    await waitForRoute(page, "nudges");
    const saves = countCalls(page, "update_settings");
    await page.getByRole("tab", { name: "20 min" }).click();
    await expect.poll(async () => (await state(app)).settings.nudges.checkin_min, { timeout: DEADLINE_MS }).toBe(20);
    await page.getByRole("switch", { name: "Stay-on-task nudges" }).click();
    await expect.poll(async () => (await state(app)).settings.nudges.enabled, { timeout: DEADLINE_MS }).toBe(false);
    await page.getByText("Off", { exact: true }).waitFor({ timeout: DEADLINE_MS });
    expect(await page.locator(".tm-field-row.is-faded", { hasText: "Check in every" }).count()).toBe(1);
    // Faded and marked disabled, the choice still takes a press.
    await page.getByRole("tab", { name: "10 min" }).click({ force: true });
    // A later change goes through; the faded press before it sent nothing.
    await page.getByRole("switch", { name: "Nudge me when I switch away" }).click();
    await expect.poll(async () => (await state(app)).settings.nudges.drift_enabled, { timeout: DEADLINE_MS }).toBe(true);
    expect(saves()).toBe(3);
    expect((await state(app)).settings.nudges.checkin_min).toBe(20);
    expect(await page.getByRole("tab", { name: "20 min" }).getAttribute("aria-selected")).toBe("true");
    await page.getByRole("switch", { name: "I'm presenting" }).click();
    await expect.poll(async () => (await state(app)).presenting, { timeout: DEADLINE_MS }).toBe(true);
    await expect
      .poll(() => page.getByRole("switch", { name: "I'm presenting" }).getAttribute("aria-checked"), {
        timeout: DEADLINE_MS,
      })
      .toBe("true");
    await shot(page, "nudges");
    await page.getByRole("button", { name: "Back from Stay-on-task nudges" }).click();
    await row(page, "Stay-on-task nudges").filter({ hasText: "Off" }).waitFor({ timeout: DEADLINE_MS });
  }, WALK_TIMEOUT_MS);

  it("shows a half-hour chime start on its whole hour and saves a new end", async () => {
    const app = await openPanel({ state: { settings: { chime: HALF_PAST_CHIME } } });
    const { page } = app;
    await openSettings(page);
    await row(page, "Hourly chime").filter({ hasText: "8:30 AM – 8 PM" }).click();
    await waitForRoute(page, "chime");
    expect(await page.getByLabel("Chime from").inputValue()).toBe("08:00");
    expect(await page.getByLabel("Chime until").inputValue()).toBe("20:00");
    await page.getByLabel("Chime until").selectOption({ label: "10 PM" });
    await expect.poll(async () => (await state(app)).settings.chime.to, { timeout: DEADLINE_MS }).toBe("22:00");
    expect((await state(app)).settings.chime.from).toBe("08:30");
    await page.getByText("On the hour · Glass").waitFor({ timeout: DEADLINE_MS });
    await shot(page, "chime");
    await page.getByRole("button", { name: "Back from Hourly chime" }).click();
    await row(page, "Hourly chime").filter({ hasText: "8:30 AM – 10 PM" }).waitFor({ timeout: DEADLINE_MS });
    await row(page, "Hourly chime").click();
    await page.getByRole("switch", { name: "Hourly chime" }).click();
    await expect.poll(async () => (await state(app)).settings.chime.enabled, { timeout: DEADLINE_MS }).toBe(false);
    await expect.poll(() => page.getByLabel("Chime from").isDisabled(), { timeout: DEADLINE_MS }).toBe(true);
    expect(await page.getByLabel("Chime until").isDisabled()).toBe(true);
    await page.getByRole("button", { name: "Back from Hourly chime" }).click();
    await row(page, "Hourly chime").filter({ hasText: "Off" }).waitFor({ timeout: DEADLINE_MS });
  }, WALK_TIMEOUT_MS);

  it("switches the read-along on with its label, and asks no ledger while signed out", async () => {
    const app = await openPanel();
    const { page } = app;
    await openSettings(page);
    await row(page, "Read with me").click();
    await waitForRoute(page, "read_with_me");
    expect(await page.getByText("Label on the line").count()).toBe(0);
    await page.getByRole("switch", { name: "Read with me" }).click();
    await page.getByRole("tab", { name: "Say this out loud" }).click();
    await expect
      .poll(async () => (await state(app)).settings.nudges.read_label, { timeout: DEADLINE_MS })
      .toBe("Say this out loud");
    expect((await state(app)).settings.nudges.read_with_me).toBe(true);
    await shot(page, "read_with_me");
    await page.getByRole("button", { name: "Back from Read with me" }).click();
    await row(page, "Read with me").filter({ hasText: "On" }).waitFor({ timeout: DEADLINE_MS });

    // Signed out, the balance asks for a sign-in and asks the server nothing.
    const ledgers = countCalls(page, "get_balance");
    await row(page, "Balance").click();
    await waitForRoute(page, "balance");
    await page.getByText("Sign in to see your top-ups and early ends.").waitFor({ timeout: DEADLINE_MS });
    await action(page).filter({ hasText: "Sign in to top up" }).click();
    await waitForRoute(page, "account");
    expect(ledgers()).toBe(0);
  }, WALK_TIMEOUT_MS);

  it("shows and asks for the permissions the simulated desktop grants", async () => {
    const app = await openPanel();
    const { page } = app;
    await grant(app, { rule: false, automation: "denied" });
    await openSettings(page);
    await row(page, "Permissions").filter({ hasText: "2 to allow" }).click();
    await waitForRoute(page, "permissions");
    const allowBlocking = page.getByRole("button", { name: "Allow Site blocking" });
    await allowBlocking.waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByRole("button", { name: "Allow Browser checks" }).count()).toBe(1);
    expect(await page.getByRole("button", { name: "Allow Notifications" }).count()).toBe(0);
    await shot(page, "permissions");

    // Allowing site blocking installs the rule; the answer's flags show at once.
    await allowBlocking.click();
    await expect.poll(() => allowBlocking.count(), { timeout: DEADLINE_MS }).toBe(0);
    expect(await page.locator(".tm-row", { hasText: "Site blocking" }).textContent()).toContain("On");
    expect(await page.getByRole("button", { name: "Allow Browser checks" }).count()).toBe(1);

    await grant(app, { automation: "granted" });
    await page.getByRole("button", { name: "Back from Permissions" }).click();
    await row(page, "Permissions").filter({ hasText: "All allowed" }).waitFor({ timeout: DEADLINE_MS });
  }, WALK_TIMEOUT_MS);

  it("keeps quitting and signing out off while a block runs", async () => {
    const signedIn = {
      signed_in: true,
      user_id: "user-1",
      email: "ada@example.test",
      name: "Ada",
      balance_cents: 300,
      last_sync_at: null,
      sync_since: null,
    };
    const app = await openPanel({ state: { account: signedIn } });
    const { page } = app;
    await app.sim.invoke("start_quick_block", { minutes: 30 });
    const quits = countCalls(page, "quit_app");
    const logouts = countCalls(page, "logout");
    await openSettings(page);
    const quit = page.getByRole("button", { name: /^Quit is off until \d{1,2}:\d{2} [AP]M$/ });
    await quit.click({ force: true });
    await row(page, "Account").filter({ hasText: "ada@example.test" }).click();
    await waitForRoute(page, "account");
    await page.getByText("Ada", { exact: true }).waitFor({ timeout: DEADLINE_MS });
    const signOut = page.getByRole("button", { name: /^Sign out is off until \d{1,2}:\d{2} [AP]M$/ });
    await signOut.click({ force: true });
    await shot(page, "account-blocked");
    expect(quits()).toBe(0);
    expect(logouts()).toBe(0);
    expect((await state(app)).account.signed_in).toBe(true);
  }, WALK_TIMEOUT_MS);
});

describe("account and balance", () => {
  it("signs in on the account server, shows the balance, tops up, syncs and signs out", async () => {
    const server = await startAccountServer([
      { email: "ada@example.test", password: "correct horse", balanceCents: 1250 },
    ]);
    const app = await openPanel({ env: { TAMSEL_API_URL: server.url } });
    const { page } = app;
    await openSettings(page);
    await row(page, "Account").filter({ hasText: "Not signed in" }).click();
    await waitForRoute(page, "account");

    // A password of 7 characters shakes the button and sends nothing.
    const registers = countCalls(page, "register");
    await page.getByRole("tab", { name: "Create account" }).click();
    await page.getByLabel("Name").fill("Ada");
    await page.getByLabel("Email").fill("ada2@example.test");
    await page.getByLabel("Password").fill("1234567");
    await page.getByText("At least 8 characters.").waitFor({ timeout: DEADLINE_MS });
    await action(page).filter({ hasText: "Create account" }).waitFor({ timeout: DEADLINE_MS });
    expect(await pressTwiceWhileShaking(page)).toEqual({ durations: [400, 400], restarted: true });
    expect(registers()).toBe(0);
    await shot(page, "account");

    // Sign in with Enter; the address is trimmed here and lower-cased by the program.
    await page.getByRole("tab", { name: "Sign in" }).click();
    expect(await page.getByLabel("Name").count()).toBe(0);
    await page.getByLabel("Email").fill("  Ada@Example.test ");
    await page.getByLabel("Password").fill("correct horse");
    await page.getByLabel("Password").press("Enter");
    await page.getByText("ada@example.test", { exact: true }).waitFor({ timeout: DEADLINE_MS });
    await page.getByText(/^Online · last synced just now$/).waitFor({ timeout: DEADLINE_MS });
    // The form's action leaves with the form.
    await expect.poll(() => action(page).count(), { timeout: DEADLINE_MS }).toBe(0);
    expect((await state(app)).account.balance_cents).toBe(1250);
    await shot(page, "account-signed-in");

    // The balance and its history from the server.
    await page.getByRole("button", { name: "Back from Account" }).click();
    await row(page, "Balance").filter({ hasText: "$12.50 · top up from $5" }).click();
    await waitForRoute(page, "balance");
    const history = page.getByRole("list", { name: "Balance history" });
    await history.waitFor({ timeout: DEADLINE_MS });
    expect(await history.getByText("Topped up").count()).toBe(1);
    expect(await history.getByText("+$12.50").count()).toBe(1);
    expect(await history.getByText(/^Today, \d{1,2}:\d{2} [AP]M$/).count()).toBe(1);
    expect(await page.locator(".tm-balance").textContent()).toBe("$12.50");

    // Top up $20: the checkout link opens in the (simulated) browser.
    await page.getByRole("tab", { name: "$20" }).click();
    await action(page).filter({ hasText: "Top up $20" }).click();
    await page.getByText("Checkout opened in your browser.").waitFor({ timeout: DEADLINE_MS });
    const opened = (await (await app.sim.request("/control/opened")).json()) as string[];
    expect(opened).toEqual(["https://pay.example.test/checkout"]);
    await shot(page, "balance");

    // Sync now, then sign out.
    await page.getByRole("button", { name: "Back from Balance" }).click();
    await row(page, "Account").filter({ hasText: "ada@example.test" }).click();
    await page.getByRole("button", { name: "Sync now" }).click();
    await page.getByText("All synced.").waitFor({ timeout: DEADLINE_MS });
    await page.getByRole("button", { name: "Sign out" }).click();
    await page.getByRole("tab", { name: "Sign in" }).waitFor({ timeout: DEADLINE_MS });
    const after = await state(app);
    expect(after.account.signed_in).toBe(false);
    expect(after.account.email).toBeNull();
  }, WALK_TIMEOUT_MS);
});

describe("the guide", () => {
  it("answers typed questions, offers suggestions and shows the screen that does it", async () => {
    const app = await openPanel();
    const { page } = app;
    await page.getByRole("button", { name: "Need help?" }).click();
    await waitForRoute(page, "help");
    const listens = await page.evaluate(() => "SpeechRecognition" in window || "webkitSpeechRecognition" in window);
    await page
      .getByText(listens ? "Type a question, or tap Ask by voice below." : "Type a question and press Enter.")
      .waitFor({ timeout: DEADLINE_MS });
    expect(await action(page).filter({ hasText: "Ask by voice" }).count()).toBe(listens ? 1 : 0);
    expect(await page.locator(".tm-suggestion").count()).toBe(6);
    await shot(page, "help");

    // A blank question does nothing; any case and punctuation still finds the entry.
    const field = page.getByLabel("Ask a question");
    await field.fill("   ");
    await field.press("Enter");
    expect(await page.getByText("Try asking").count()).toBe(1);
    await field.fill("How can I END this, early?!");
    await field.press("Enter");
    await page.getByRole("button", { name: "Back from How can I END this, early?!" }).waitFor({ timeout: DEADLINE_MS });
    await page
      .getByText("You can. It costs $1 from your balance, then you wait a few minutes. Your streak resets.")
      .waitFor({ timeout: DEADLINE_MS });
    expect(await page.locator(".tm-steps li").allTextContents()).toEqual([
      "Tap the block at the top of the menu",
      "Tap End early and say why",
      "Spend $1, then wait",
    ]);
    expect(await page.getByText("Voice off").count()).toBe(1);
    await shot(page, "help-answer");

    // Back leads to the start; a question without a key gets the suggestions.
    await page.getByRole("button", { name: "Back from How can I END this, early?!" }).click();
    await field.fill("xyz qwerty");
    await field.press("Enter");
    await page
      .getByText("I'm not sure about that one yet. These are things I can help with:")
      .waitFor({ timeout: DEADLINE_MS });
    await page.getByRole("button", { name: "How do I top up my balance?" }).click();
    await page
      .getByText("Top up from $5: pick $5, $10, $20 or $50. Ending a block early takes $1 from it.")
      .waitFor({ timeout: DEADLINE_MS });
    await row(page, "Show me").filter({ hasText: "Opens Balance" }).click();
    await waitForRoute(page, "balance");
    await page.getByRole("button", { name: "Back from Balance" }).click();
    await waitForRoute(page, "settings");
  }, WALK_TIMEOUT_MS);
});
