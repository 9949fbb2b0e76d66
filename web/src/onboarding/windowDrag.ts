// The onboarding window has no title bar: its top strip and progress row move
// the window when dragged, through the framework's window dragging.
import { useCallback, type MouseEvent } from "react";
import { invoke, isNative } from "../shared";

export function useWindowDrag(): (event: MouseEvent) => void {
  return useCallback((event: MouseEvent) => {
    if (!isNative || event.button !== 0) return;
    invoke("plugin:window|start_dragging", { label: "onboarding" }).catch(() => undefined);
  }, []);
}
