// Keyboard for the whole window; screens handle Escape first when they need it.
import { useEffect } from "react";
import { api } from "../shared";
import type { RouteName } from "./routes";

export const NEW_TASK_FIELD = "tm-new-task";
export const FOCUS_FIELD_DELAY_MS = 320;

/** Focuses the new-task field, after the screen change when there is one. */
export function focusNewTaskField(delayMs: number): void {
  const focus = () => document.getElementById(NEW_TASK_FIELD)?.focus();
  if (delayMs > 0) setTimeout(focus, delayMs);
  else focus();
}

export function usePanelKeys(current: () => RouteName, go: (name: RouteName) => void, back: () => void): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === "t") {
        event.preventDefault();
        const wasToday = current() === "today";
        go("today");
        focusNewTaskField(wasToday ? 0 : FOCUS_FIELD_DELAY_MS);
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
