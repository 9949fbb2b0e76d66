// What the frame hands to every screen.
import { createContext, useContext } from "react";
import type { Snapshot } from "../shared";
import type { Route, RouteName, RouteParams } from "./routes";
import type { Shake } from "./shake";

/** The time the screens read (through tickStore): from the native `tick`, else the page's clock. */
export interface Tick {
  nowMs: number;
  focusRemaining: number | null;
  blockRemaining: number | null;
}

export type ActionIcon = "play" | "block" | "check";

/** A screen's one primary action, shown in the action bar. */
export interface PrimaryAction {
  label: string;
  /** The end of the label that always shows whole; what comes before it ellipsizes. */
  keep?: string;
  icon?: ActionIcon;
  ariaLabel?: string;
  disabled?: boolean;
  busy?: boolean;
  /** A new object for every press that shakes the action. */
  shake?: Shake | null;
  onPress: () => void;
}

export interface ToastButton {
  label: string;
  onPress: () => void;
}

export interface RunOptions<T> {
  /** Shown as a success toast when the call succeeds. */
  success?: string;
  /** Called with the result after a success. */
  then?: (result: T) => void;
  /** An action button for the error toast, chosen by the error's code. */
  errorAction?: (code: string) => ToastButton | null | undefined;
}

export interface PanelApi {
  snapshot: Snapshot;
  route: Route;
  busy: boolean;
  go(name: RouteName, params?: RouteParams): void;
  back(): void;
  /** Sets the screen's primary action; null leaves the bar empty. */
  setAction(action: PrimaryAction | null): void;
  /** Runs one command call with busy state, toasts and the snapshot reply. */
  run<T>(call: () => Promise<T>, options?: RunOptions<T>): Promise<T | undefined>;
  showToast(kind: "error" | "success", text: string, action?: ToastButton): void;
  setSnapshot(snapshot: Snapshot): void;
}

export const PanelContext = createContext<PanelApi | null>(null);

/** The frame's API, for screens and building blocks inside the panel. */
export function usePanel(): PanelApi {
  const api = useContext(PanelContext);
  if (!api) throw new Error("usePanel outside the panel frame");
  return api;
}
