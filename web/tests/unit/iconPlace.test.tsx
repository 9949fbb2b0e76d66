// @vitest-environment jsdom
// Where the onboarding says the icon is: the tray on a Linux desktop (the page
// runs in one of the desktop program's windows), the menu bar on the
// simulated desktop.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ProgressRow } from "../../src/onboarding/ProgressRow";
import { STEP_COUNT } from "../../src/onboarding/rules";
import { WelcomeStep } from "../../src/onboarding/steps/WelcomeStep";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;

beforeEach(() => {
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  delete (globalThis as { webkit?: unknown }).webkit;
});

describe("the onboarding names the icon's place", () => {
  // [desktop, the desktop program's message handler is there, the place]
  const cases: [string, boolean, string][] = [
    ["Linux desktop", true, "tray"],
    ["simulated desktop", false, "menu bar"],
  ];
  it.each(cases)("on the %s", (_desktop, native, place) => {
    if (native)
      (globalThis as { webkit?: unknown }).webkit = {
        messageHandlers: { tamsel: { postMessage: () => Promise.resolve(null) } },
      };
    act(() =>
      root.render(
        <>
          <WelcomeStep snap={null} setSnap={() => undefined} next={() => undefined} back={() => undefined} />
          <ProgressRow step={STEP_COUNT - 1} onMouseDown={() => undefined} />
        </>,
      ),
    );
    const text = container.textContent ?? "";
    expect(text).toContain(`Tamsel lives in your ${place}. Three things, all one click away:`);
    expect(text).toContain(`Your ${place} icon`);
    if (place === "tray") expect(text).not.toContain("menu bar");
  });
});
