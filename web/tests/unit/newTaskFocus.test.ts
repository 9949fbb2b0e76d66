// @vitest-environment jsdom
// The new-task field gets the focus after Super+Alt+T however late the screen
// change and the window's focus come, and in either order.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FOCUS_FIELD_WAIT_MS, NEW_TASK_FIELD, focusNewTaskField } from "../../src/panel/usePanelKeys";

let windowFocused = false;

function showField() {
  const field = document.createElement("input");
  field.id = NEW_TASK_FIELD;
  document.body.appendChild(field);
  return field;
}

function focusWindow() {
  windowFocused = true;
  window.dispatchEvent(new Event("focus"));
}

beforeEach(() => {
  vi.useFakeTimers();
  windowFocused = false;
  vi.spyOn(document, "hasFocus").mockImplementation(() => windowFocused);
  document.body.innerHTML = "";
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("focusNewTaskField", () => {
  // [what, when the field shows (ms), when the window gets the focus (ms)]
  const cases: [string, number, number][] = [
    ["both at once", 0, 0],
    ["the screen changes first, the window is focused late", 100, 900],
    ["the window is focused first, the screen changes late", 900, 100],
    ["the screen changes well after a third of a second", 700, 0],
    ["both near the end of the wait", FOCUS_FIELD_WAIT_MS - 200, FOCUS_FIELD_WAIT_MS - 100],
  ];
  it.each(cases)("focuses the field when %s", (_what, fieldAt, focusAt) => {
    focusNewTaskField();
    let field: HTMLElement | null = null;
    for (const [at, step] of [
      [fieldAt, () => (field = showField())],
      [focusAt, focusWindow],
    ] as [number, () => void][]) {
      setTimeout(step, at);
    }
    vi.advanceTimersByTime(Math.max(fieldAt, focusAt) + 100);
    expect(field).not.toBeNull();
    expect(document.activeElement).toBe(field);
  });

  it("gives up after its wait and takes no focus later", () => {
    focusNewTaskField();
    vi.advanceTimersByTime(FOCUS_FIELD_WAIT_MS + 100);
    const other = document.createElement("input");
    document.body.appendChild(other);
    focusWindow();
    other.focus();
    showField();
    vi.advanceTimersByTime(1000);
    window.dispatchEvent(new Event("focus"));
    expect(document.activeElement).toBe(other);
  });

  it("stops once the field has the focus, so a click elsewhere keeps its focus", () => {
    showField();
    focusWindow();
    focusNewTaskField();
    expect(document.activeElement?.id).toBe(NEW_TASK_FIELD);
    const other = document.createElement("input");
    document.body.appendChild(other);
    other.focus();
    vi.advanceTimersByTime(FOCUS_FIELD_WAIT_MS);
    window.dispatchEvent(new Event("focus"));
    expect(document.activeElement).toBe(other);
  });
});
