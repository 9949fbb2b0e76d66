// @vitest-environment jsdom
// The onboarding page on the browser preview's commands with a fake clock: the
// schedule step's refusal and skip, and the permission poll that lives only as
// long as its step.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Onboarding } from "../../src/onboarding/Onboarding";
import { api } from "../../src/shared";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;

async function pass(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function button(name: string): HTMLButtonElement {
  const found = [...container.querySelectorAll("button")].find(
    (b) => (b.getAttribute("aria-label") ?? b.textContent?.trim()) === name,
  );
  if (!found) throw new Error(`no button ${name} in: ${container.textContent}`);
  return found;
}

async function click(name: string) {
  await act(async () => {
    button(name).click();
  });
}

function type(label: string, text: string) {
  const input = container.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

const never = () => new Promise<never>(() => undefined);

async function openAt(step: number) {
  history.replaceState(null, "", `/onboarding.html?step=${step}`);
  await act(async () => root.render(<Onboarding />));
  await pass();
}

beforeEach(() => {
  vi.useFakeTimers();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("onboarding page", () => {
  it("refuses a schedule without days, offers a skip, and the last step then offers a quick block", async () => {
    const upsert = vi.spyOn(api, "upsertSchedule");
    await openAt(2);
    expect(container.textContent).toContain("Step 3 of 5");
    for (const day of ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday"]) await click(day);
    await click("Set my schedule");
    expect(container.querySelector('[role="alert"]')?.textContent).toBe("Pick at least one day.");
    expect(upsert).not.toHaveBeenCalled();

    await click("Skip for now");
    await click("Continue");
    expect(container.textContent).toContain(
      "Click the icon in your menu bar any time. Block social media for 30 min or 1 hour from there whenever you need it.",
    );
  });

  it("polls the permissions every 2 s only while their step shows", async () => {
    const check = vi.spyOn(api, "checkPermissions");
    await openAt(3);
    await pass(100);
    expect(check).toHaveBeenCalledTimes(1);
    expect(button("Skip for now")).toBeTruthy();
    await pass(4000);
    expect(check).toHaveBeenCalledTimes(3);

    await click("Allow Block sites");
    expect(button("Allow Block sites").textContent).toBe("Asking…");
    expect(button("Allow Notifications").disabled).toBe(true);
    await pass(700);
    expect(button("Block sites: allowed").disabled).toBe(true);
    expect(button("Continue")).toBeTruthy();

    await click("Continue");
    const calls = check.mock.calls.length;
    await pass(10000);
    expect(check).toHaveBeenCalledTimes(calls);
  });

  it.each([
    {
      step: 1,
      press: "I have an account",
      hang: () => vi.spyOn(api, "login").mockImplementation(never),
      fill: () => {
        type("Email", "ada@example.test");
        type("Password", "correct horse");
      },
    },
    { step: 2, press: "Set my schedule", hang: () => vi.spyOn(api, "upsertSchedule").mockImplementation(never) },
    { step: 3, press: "Allow Notifications", hang: () => vi.spyOn(api, "requestPermission").mockImplementation(never) },
    { step: 4, press: "Done", hang: () => vi.spyOn(api, "completeOnboarding").mockImplementation(never) },
  ])("disables every button of step $step while its call runs", async ({ step, press, hang, fill }) => {
    const call = hang();
    await openAt(step);
    await pass(100);
    fill?.();
    await click(press);
    expect(call).toHaveBeenCalledTimes(1);
    const buttons = [...container.querySelectorAll<HTMLButtonElement>(".tm-ob-step button")];
    expect(buttons.length).toBeGreaterThan(1);
    const pressable = buttons.filter((b) => !b.disabled && b.getAttribute("aria-disabled") !== "true");
    expect(pressable.map((b) => b.getAttribute("aria-label") ?? b.textContent)).toEqual([]);
  });
});
