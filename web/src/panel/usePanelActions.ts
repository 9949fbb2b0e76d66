// The screen's primary action, command calls with their busy state, and toasts.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { errorCode, type Snapshot } from "../shared";
import { panelErrorText } from "./errorText";
import type { PanelApi, PrimaryAction, ToastButton } from "./screen";
import type { ToastMessage } from "./Toast";

function isSnapshot(value: unknown): value is Snapshot {
  return !!value && typeof value === "object" && "account" in value && "settings" in value;
}

function sameAction(a: PrimaryAction, b: PrimaryAction): boolean {
  return (
    a.label === b.label &&
    a.keep === b.keep &&
    a.icon === b.icon &&
    a.ariaLabel === b.ariaLabel &&
    a.disabled === b.disabled &&
    a.busy === b.busy &&
    a.shake === b.shake
  );
}

export interface PanelActions {
  action: PrimaryAction | null;
  busy: boolean;
  toast: ToastMessage | null;
  dismissToast(): void;
  setAction: PanelApi["setAction"];
  run: PanelApi["run"];
  showToast: PanelApi["showToast"];
}

/** An action and the screen that set it. */
interface ScreenAction {
  screen: string;
  action: PrimaryAction;
}

/**
 * `screen` names the screen shown: leaving it clears its toast, and its action
 * goes with it. An action belongs to the screen that set it, so the next screen's
 * own shows as soon as that screen sets it, with no clearing to come after it.
 */
export function usePanelActions(setSnapshot: (next: Snapshot) => void, screen: string): PanelActions {
  const [toast, setToast] = useState<ToastMessage | null>(null);
  const [screenAction, setScreenAction] = useState<ScreenAction | null>(null);
  const [busy, setBusy] = useState(false);
  const toastCounter = useRef(0);
  const actionPress = useRef<(() => void) | null>(null);
  // Screens set their actions in effects, which run after every layout effect.
  const shownScreen = useRef(screen);
  useLayoutEffect(() => {
    shownScreen.current = screen;
  }, [screen]);

  const showToast = useCallback(
    (kind: "error" | "success", text: string, toastAction?: ToastButton) => {
      toastCounter.current += 1;
      setToast({ id: toastCounter.current, kind, text, action: toastAction });
    },
    [],
  );
  const dismissToast = useCallback(() => setToast(null), []);

  useEffect(() => {
    setToast(null);
    // An action left from an earlier screen would show again on coming back to it.
    setScreenAction((current) => (current && current.screen !== screen ? null : current));
  }, [screen]);

  const setAction = useCallback((next: PrimaryAction | null) => {
    actionPress.current = next ? next.onPress : null;
    const at = shownScreen.current;
    setScreenAction((current) => {
      if (!next) return null;
      // The press always calls the latest handler, so an equal action keeps its object.
      if (current && current.screen === at && sameAction(current.action, next)) return current;
      return { screen: at, action: { ...next, onPress: () => actionPress.current?.() } };
    });
  }, []);
  const action = screenAction?.screen === screen ? screenAction.action : null;

  const run = useCallback<PanelApi["run"]>(
    async (call, options = {}) => {
      setBusy(true);
      setToast(null);
      try {
        const result = await call();
        if (isSnapshot(result)) setSnapshot(result);
        if (options.success) showToast("success", options.success);
        options.then?.(result);
        return result;
      } catch (error) {
        const button = options.errorAction?.(errorCode(error)) ?? undefined;
        showToast("error", panelErrorText(error), button);
        return undefined;
      } finally {
        setBusy(false);
      }
    },
    [setSnapshot, showToast],
  );

  return { action, busy, toast, dismissToast, setAction, run, showToast };
}
