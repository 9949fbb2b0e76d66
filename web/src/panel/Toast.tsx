// One message line under the screen: an error (an alert, 7 s) or a success (2.5 s).
import { useEffect, useRef } from "react";
import type { ToastButton } from "./screen";

export interface ToastMessage {
  id: number;
  kind: "error" | "success";
  text: string;
  action?: ToastButton;
}

export const ERROR_TOAST_MS = 7000;
export const SUCCESS_TOAST_MS = 2500;

export function Toast({ toast, onDismiss }: { toast: ToastMessage; onDismiss: () => void }) {
  const element = useRef<HTMLDivElement>(null);
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;

  useEffect(() => {
    element.current?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
    const timer = setTimeout(
      () => dismiss.current(),
      toast.kind === "error" ? ERROR_TOAST_MS : SUCCESS_TOAST_MS,
    );
    return () => clearTimeout(timer);
  }, [toast.id, toast.kind]);

  return (
    <div
      ref={element}
      className={`tm-toast is-${toast.kind}`}
      role={toast.kind === "error" ? "alert" : "status"}
    >
      <span className="tm-toast-text">{toast.text}</span>
      {toast.action && (
        <button type="button" className="tm-toast-action tm-btn" onClick={toast.action.onPress}>
          {toast.action.label}
        </button>
      )}
      <button type="button" className="tm-toast-dismiss" aria-label="Dismiss" onClick={onDismiss}>
        ×
      </button>
    </div>
  );
}
