// The screen's primary action, command calls with their busy state, and toasts.
import { useCallback, useEffect, useRef, useState } from "react";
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

/** `screen` names the screen shown: leaving it clears its action and its toast. */
export function usePanelActions(setSnapshot: (next: Snapshot) => void, screen: string): PanelActions {
  const [toast, setToast] = useState<ToastMessage | null>(null);
  const [action, setActionState] = useState<PrimaryAction | null>(null);
  const [busy, setBusy] = useState(false);
  const toastCounter = useRef(0);
  const actionPress = useRef<(() => void) | null>(null);

  const showToast = useCallback(
    (kind: "error" | "success", text: string, toastAction?: ToastButton) => {
      toastCounter.current += 1;
      setToast({ id: toastCounter.current, kind, text, action: toastAction });
    },
    [],
  );
  const dismissToast = useCallback(() => setToast(null), []);

  useEffect(() => {
    setActionState(null);
    actionPress.current = null;
    setToast(null);
  }, [screen]);

  const setAction = useCallback((next: PrimaryAction | null) => {
    actionPress.current = next ? next.onPress : null;
    setActionState((current) => {
      if (!next) return null;
      // The press always calls the latest handler, so an equal action keeps its object.
      if (current && sameAction(current, next)) return current;
      return { ...next, onPress: () => actionPress.current?.() };
    });
  }, []);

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
