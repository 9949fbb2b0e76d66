// Keyboard for the whole window; screens handle Escape first when they need it.
import { useEffect } from "react";
import { api } from "../shared";
import type { RouteName } from "./routes";

export const NEW_TASK_FIELD = "tm-new-task";
// How long the field is waited for. The screen change and the window's focus
// come in either order, and later on a busy machine (a hidden panel shown by a
// shortcut gets the focus only once the window manager has mapped it).
export const FOCUS_FIELD_WAIT_MS = 3000;
const FOCUS_FIELD_RETRY_MS = 40;

/**
 * Focuses the new-task field as soon as it is on screen in a window that has
 * the focus: tried now, again every few milliseconds and when the window gets
 * the focus, until the field has it or the wait ran out. Returns the way to
 * stop trying.
 */
export function focusNewTaskField(waitMs: number = FOCUS_FIELD_WAIT_MS): () => void {
  const until = Date.now() + waitMs;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    window.removeEventListener("focus", attempt);
  };
  function attempt() {
    const field = document.getElementById(NEW_TASK_FIELD);
    if (field && document.hasFocus()) {
      field.focus();
      if (document.activeElement === field) {
        stop();
        return;
      }
    }
    if (timer !== undefined) clearTimeout(timer);
    timer = Date.now() < until ? setTimeout(attempt, FOCUS_FIELD_RETRY_MS) : undefined;
    if (timer === undefined) stop();
  }
  window.addEventListener("focus", attempt);
  attempt();
  return stop;
}

export function usePanelKeys(current: () => RouteName, go: (name: RouteName) => void, back: () => void): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === "t") {
        event.preventDefault();
        go("today");
        focusNewTaskField();
        return;
      }
      if (event.key === "Escape" && !event.defaultPrevented) {
        const name = current();
        if (name === "today" || name === "blocker") {
          api.hidePanel().catch(() => undefined);
        } else {
          back();
        }
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [current, go, back]);
}
