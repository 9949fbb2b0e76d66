// The panel frame: loading, routes and history, events, keyboard, window size,
// the action bar and toasts around the current screen.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  api,
  errorCode,
  events,
  isNative,
  markWindowHidden,
  subscribe,
  useSubscriptions,
  windowIsVisible,
  type PanelAnchorPayload,
  type ShortcutPayload,
  type Snapshot,
} from "../shared";
import { ActionBar } from "./ActionBar";
import { panelErrorText } from "./errorText";
import { followSession } from "./followSession";
import { GuideButton } from "./GuideButton";
import { goBack, navigate, screenKey, startAt, type Navigation } from "./navigation";
import { isRoute, litTab, type Route, type RouteName, type RouteParams } from "./routes";
import { PanelContext, type PanelApi, type PrimaryAction, type ToastButton } from "./screen";
import { SCREENS } from "./screens";
import { startRoute } from "./startRule";
import { Toast, type ToastMessage } from "./Toast";
import { TopBar } from "./TopBar";
import { useTick } from "./useTick";
import { useWindowSize } from "./useWindowSize";
import { arrowLeft } from "./windowSize";

const NEW_TASK_FIELD = "tm-new-task";
const FOCUS_FIELD_DELAY_MS = 320;
const NAVIGATE_WINS_MS = 1500;
const REOPEN_RESET_MS = 15000;
const SHORTCUT_SKIPS_ANIMATION_MS = 1000;
const SCREEN_FADE_OUT_MS = 120;
const OPEN_ANIMATION_MS = 180;

function isSnapshot(value: unknown): value is Snapshot {
  return !!value && typeof value === "object" && "account" in value && "settings" in value;
}

function focusNewTaskField(delayMs: number): void {
  const focus = () => document.getElementById(NEW_TASK_FIELD)?.focus();
  if (delayMs > 0) setTimeout(focus, delayMs);
  else focus();
}

function hashRoute(): RouteName | null {
  const name = decodeURIComponent(location.hash.replace(/^#\/?/, ""));
  return isRoute(name) ? name : null;
}

function reducedMotion(): boolean {
  return window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
}

/** The two questions the panel starts with, asked together. */
export interface FirstQuestions {
  state: Promise<Snapshot>;
  visible: Promise<boolean>;
}

/**
 * Asks for the state and whether the window shows. The page asks before its
 * first render, so the answers travel while React renders and the browser paints.
 */
export function askFirstQuestions(): FirstQuestions {
  const state = api.getState();
  // Handled where the load awaits it; this keeps an early failure from being
  // reported as unhandled before then.
  state.catch(() => undefined);
  return { state, visible: isNative ? windowIsVisible() : Promise.resolve(true) };
}

export function Panel({ firstQuestions }: { firstQuestions?: FirstQuestions }) {
  const [snapshot, setSnapshotState] = useState<Snapshot | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [nav, setNav] = useState<Navigation>(() => startAt("today"));
  const [shown, setShown] = useState<Route>(nav.current);
  const [leaving, setLeaving] = useState(false);
  const [arrowX, setArrowX] = useState<number | null>(null);
  const [toast, setToast] = useState<ToastMessage | null>(null);
  const [action, setActionState] = useState<PrimaryAction | null>(null);
  const [busy, setBusy] = useState(false);
  const [tick, onTick] = useTick();

  const snapshotRef = useRef<Snapshot | null>(null);
  snapshotRef.current = snapshot;
  const navRef = useRef(nav);
  navRef.current = nav;
  const seenSession = useRef<string | null>(null);
  const lastNavigateAt = useRef(-Infinity);
  const lastShortcutAt = useRef(-Infinity);
  const hiddenSince = useRef<number | null>(null);
  const toastCounter = useRef(0);
  const actionPress = useRef<(() => void) | null>(null);

  const mainRef = useRef<HTMLElement>(null);
  const topBarRef = useRef<HTMLDivElement>(null);
  const screenRef = useRef<HTMLDivElement>(null);
  const actionBarRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);

  const go = useCallback((name: RouteName, params: RouteParams = {}) => {
    setNav((current) => navigate(current, name, params));
  }, []);
  const back = useCallback(() => setNav((current) => goBack(current)), []);
  const setSnapshot = useCallback((next: Snapshot) => setSnapshotState(next), []);

  const showToast = useCallback(
    (kind: "error" | "success", text: string, toastAction?: ToastButton) => {
      toastCounter.current += 1;
      setToast({ id: toastCounter.current, kind, text, action: toastAction });
    },
    [],
  );

  // Loading: the snapshot, then the first route. The first load takes the
  // questions the page asked before it rendered.
  const asked = useRef<FirstQuestions | null>(firstQuestions ?? null);
  const load = useCallback(async () => {
    setLoadError(null);
    const questions = asked.current ?? askFirstQuestions();
    asked.current = null;
    try {
      const visibility = questions.visible;
      const first = await questions.state;
      let route = isNative ? null : hashRoute();
      if (!route) {
        const visible = await visibility;
        if (!visible) {
          hiddenSince.current = 0;
          markWindowHidden(true);
        }
        route = startRoute(first, visible);
      }
      seenSession.current = first.focus?.session_id ?? null;
      const opening = startAt(route);
      setSnapshotState(first);
      setNav(opening);
      // The first screen shows at once: there is no earlier one to fade out.
      setShown(opening.current);
    } catch (error) {
      setLoadError(panelErrorText(error));
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  useSubscriptions(() => [
    events.onState((next) => setSnapshotState(next)),
    events.onTick(onTick),
    events.onNavigate((payload) => {
      lastNavigateAt.current = performance.now();
      if (isRoute(payload?.route)) go(payload.route);
    }),
    subscribe<ShortcutPayload>("shortcut", (payload) => {
      lastShortcutAt.current = performance.now();
      if (payload?.action === "add_task") focusNewTaskField(FOCUS_FIELD_DELAY_MS);
    }),
    subscribe<PanelAnchorPayload>("panel_anchor", (payload) => {
      setArrowX(typeof payload?.x === "number" ? payload.x : null);
    }),
  ]);

  // Following the running session as it starts and ends.
  useEffect(() => {
    if (!snapshot) return;
    const target = followSession(seenSession.current, snapshot, navRef.current.current.name);
    seenSession.current = snapshot.focus?.session_id ?? null;
    if (target) go(target);
  }, [snapshot, go]);

  // Hiding and re-opening with the window.
  useEffect(() => {
    const hidden = () => {
      markWindowHidden(true);
      if (hiddenSince.current === null) hiddenSince.current = performance.now();
    };
    const shownAgain = () => {
      markWindowHidden(false);
      if (hiddenSince.current === null) return;
      const now = performance.now();
      const hiddenFor = now - hiddenSince.current;
      hiddenSince.current = null;
      if (now - lastShortcutAt.current >= SHORTCUT_SKIPS_ANIMATION_MS && !reducedMotion()) {
        mainRef.current?.animate?.(
          [
            { transform: "scale(0.97)", opacity: 0 },
            { transform: "none", opacity: 1 },
          ],
          { duration: OPEN_ANIMATION_MS, easing: "cubic-bezier(.23, 1, .32, 1)" },
        );
      }
      const held = snapshotRef.current;
      if (held && now - lastNavigateAt.current > NAVIGATE_WINS_MS && hiddenFor > REOPEN_RESET_MS) {
        setNav(startAt(startRoute(held, true)));
      }
      api.getState().then(
        (next) => setSnapshotState(next),
        () => undefined,
      );
    };
    const visibility = () => (document.visibilityState === "hidden" ? hidden() : shownAgain());
    window.addEventListener("blur", hidden);
    window.addEventListener("focus", shownAgain);
    document.addEventListener("visibilitychange", visibility);
    return () => {
      window.removeEventListener("blur", hidden);
      window.removeEventListener("focus", shownAgain);
      document.removeEventListener("visibilitychange", visibility);
    };
  }, []);

  // Keyboard, for the whole window; screens handle Escape first when they need it.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === "t") {
        event.preventDefault();
        const wasToday = navRef.current.current.name === "today";
        go("today");
        focusNewTaskField(wasToday ? 0 : FOCUS_FIELD_DELAY_MS);
        return;
      }
      if (event.key === "Escape" && !event.defaultPrevented) {
        const name = navRef.current.current.name;
        if (name === "today" || name === "blocker") {
          api.hidePanel().catch(() => undefined);
        } else {
          back();
        }
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [go, back]);

  // Screen changes: the same route swaps at once, a new route fades the old one out first.
  useEffect(() => {
    const next = nav.current;
    if (next.name === shown.name) {
      if (next !== shown) setShown(next);
      return;
    }
    setLeaving(true);
    const timer = setTimeout(() => {
      setLeaving(false);
      setShown(next);
      if (bodyRef.current) bodyRef.current.scrollTop = 0;
    }, SCREEN_FADE_OUT_MS);
    return () => clearTimeout(timer);
  }, [nav, shown]);

  // Leaving a screen clears its action and its toast.
  const shownKey = screenKey(shown);
  useEffect(() => {
    setActionState(null);
    actionPress.current = null;
    setToast(null);
  }, [shownKey]);

  const setAction = useCallback((next: PrimaryAction | null) => {
    actionPress.current = next ? next.onPress : null;
    setActionState((current) => {
      if (!next) return null;
      const same =
        current &&
        current.label === next.label &&
        current.icon === next.icon &&
        current.ariaLabel === next.ariaLabel &&
        current.disabled === next.disabled &&
        current.busy === next.busy &&
        current.shake === next.shake;
      // The press always calls the latest handler, so an equal action keeps its object.
      return same ? current : { ...next, onPress: () => actionPress.current?.() };
    });
  }, []);

  const run = useCallback<PanelApi["run"]>(
    async (call, options = {}) => {
      setBusy(true);
      setToast(null);
      try {
        const result = await call();
        if (isSnapshot(result)) setSnapshotState(result);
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
    [showToast],
  );

  const route = shown.name;
  const withChrome = route !== "planner";
  useWindowSize(isNative && !!snapshot, topBarRef, screenRef, actionBarRef, `${route}|${withChrome}`);

  const panelApi = useMemo<PanelApi | null>(
    () =>
      snapshot && {
        snapshot,
        tick,
        route: shown,
        busy,
        go,
        back,
        setAction,
        run,
        showToast,
        setSnapshot,
      },
    [snapshot, tick, shown, busy, go, back, setAction, run, showToast, setSnapshot],
  );

  const rootClass = `tm-panel-root${isNative ? "" : " is-preview"}`;
  if (!panelApi) {
    return (
      <div className={rootClass}>
        <main className="tm-panel tm-glass is-loading" aria-label="Tamsel menu" ref={mainRef}>
          {loadError ? (
            <div className="tm-load-error" role="alert">
              <p>{loadError}</p>
              <button type="button" className="tm-btn tm-retry" onClick={() => void load()}>
                Try again
              </button>
            </div>
          ) : (
            <p className="tm-loading">Loading…</p>
          )}
        </main>
      </div>
    );
  }

  const Screen = SCREENS[route];
  return (
    <PanelContext.Provider value={panelApi}>
      <div className={rootClass}>
        {arrowX !== null && (
          <div className="tm-arrow" style={{ left: arrowLeft(arrowX) }} aria-hidden="true" />
        )}
        <main
          className={`tm-panel tm-glass${arrowX !== null ? " has-arrow" : ""}`}
          aria-label="Tamsel menu"
          ref={mainRef}
        >
          {withChrome && (
            <TopBar
              ref={topBarRef}
              tab={litTab(shown)}
              settingsShown={route === "settings"}
              onToday={() => go("today")}
              onBlocker={() => go("blocker")}
              onSettings={() => go("settings")}
            />
          )}
          <div className="tm-body" ref={bodyRef}>
            <div
              className={`tm-screen${leaving ? " is-leaving" : " is-entering"}`}
              ref={screenRef}
              data-route={route}
              key={route}
            >
              <Screen key={shownKey} />
              {toast && <Toast toast={toast} onDismiss={() => setToast(null)} />}
            </div>
          </div>
          {withChrome && (
            <div ref={actionBarRef}>
              <ActionBar action={action} />
            </div>
          )}
          {withChrome && route !== "help" && (
            <GuideButton onPress={() => go("help", { back: route })} />
          )}
        </main>
      </div>
    </PanelContext.Provider>
  );
}
