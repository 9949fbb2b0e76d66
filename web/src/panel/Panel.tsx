// The panel frame: the top bar, the current screen, the action bar and toasts,
// put together from the hooks that load, navigate, re-open and act.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  events,
  isNative,
  subscribe,
  useSubscriptions,
  type PanelAnchorPayload,
  type ShortcutPayload,
} from "../shared";
import { ActionBar } from "./ActionBar";
import { followSession } from "./followSession";
import { GuideButton } from "./GuideButton";
import { screenKey } from "./navigation";
import { isRoute, litTab } from "./routes";
import { PanelContext, type PanelApi } from "./screen";
import { SCREENS } from "./screens";
import { Toast } from "./Toast";
import { TopBar } from "./TopBar";
import { usePanelActions } from "./usePanelActions";
import { focusNewTaskField, usePanelKeys } from "./usePanelKeys";
import { askFirstQuestions, usePanelLoad, type FirstQuestions, type Opening } from "./usePanelLoad";
import { useReopen } from "./useReopen";
import { useScreenSwap } from "./useScreenSwap";
import { TickContext } from "./tickStore";
import { useTickSource } from "./useTickSource";
import { useWindowSize } from "./useWindowSize";
import { arrowLeft } from "./windowSize";

export { askFirstQuestions, type FirstQuestions };

export function Panel({ firstQuestions }: { firstQuestions?: FirstQuestions }) {
  const [arrowX, setArrowX] = useState<number | null>(null);
  const [clock, onTick] = useTickSource();

  const mainRef = useRef<HTMLElement>(null);
  const topBarRef = useRef<HTMLDivElement>(null);
  const screenRef = useRef<HTMLDivElement>(null);
  const actionBarRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);

  const swap = useScreenSwap(bodyRef);
  const { go, back, openAt, current, shown } = swap;
  const seenSession = useRef<string | null>(null);
  const reopenRef = useRef<{ startedHidden(): void } | null>(null);
  const opened = useCallback(
    (opening: Opening) => {
      if (!opening.visible) reopenRef.current?.startedHidden();
      seenSession.current = opening.snapshot.focus?.session_id ?? null;
      // The first screen shows at once: there is no earlier one to fade out.
      openAt(opening.route, true);
    },
    [openAt],
  );
  const { snapshot, setSnapshot, loadError, load } = usePanelLoad(firstQuestions, opened);
  const reopen = useReopen(mainRef, snapshot, setSnapshot, openAt);
  reopenRef.current = reopen;
  const currentName = useCallback(() => current().name, [current]);
  usePanelKeys(currentName, go, back);
  const shownKey = screenKey(shown);
  const actions = usePanelActions(setSnapshot, shownKey);

  useSubscriptions(() => [
    events.onState((next) => setSnapshot(next)),
    events.onTick(onTick),
    events.onNavigate((payload) => {
      reopen.navigated();
      if (isRoute(payload?.route)) go(payload.route);
    }),
    subscribe<ShortcutPayload>("shortcut", (payload) => {
      reopen.shortcut();
      if (payload?.action === "add_task") focusNewTaskField();
    }),
    subscribe<PanelAnchorPayload>("panel_anchor", (payload) => {
      setArrowX(typeof payload?.x === "number" ? payload.x : null);
    }),
  ]);

  // Following the running session as it starts and ends.
  useEffect(() => {
    if (!snapshot) return;
    const target = followSession(seenSession.current, snapshot, current().name);
    seenSession.current = snapshot.focus?.session_id ?? null;
    if (target) go(target);
  }, [snapshot, go, current]);

  const route = shown.name;
  const withChrome = route !== "planner";
  const layoutKey = `${route}|${withChrome}`;
  useWindowSize(isNative && !!snapshot, arrowX !== null, topBarRef, screenRef, actionBarRef, layoutKey);

  const { busy, setAction, run, showToast } = actions;
  const panelApi = useMemo<PanelApi | null>(
    () =>
      snapshot && { snapshot, route: shown, busy, go, back, setAction, run, showToast, setSnapshot },
    [snapshot, shown, busy, go, back, setAction, run, showToast, setSnapshot],
  );

  const rootClass = `tm-panel-root${isNative ? "" : " is-preview"}`;
  if (!panelApi) {
    return (
      <div className={rootClass}>
        <main className="tm-panel tm-glass is-loading" aria-label="Tamsel menu" ref={mainRef}>
          {loadError ? (
            <div className="tm-load-error" role="alert">
              <p>{loadError}</p>
              <button type="button" className="tm-btn tm-retry" onClick={load}>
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
      <TickContext.Provider value={clock}>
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
                className={`tm-screen${swap.leaving ? " is-leaving" : " is-entering"}`}
                ref={screenRef}
                data-route={route}
                key={route}
              >
                <Screen key={shownKey} />
                {actions.toast && <Toast toast={actions.toast} onDismiss={actions.dismissToast} />}
              </div>
            </div>
            {withChrome && (
              <div ref={actionBarRef} className={`tm-actionbar-slot${route !== "help" ? " has-guide" : ""}`}>
                <ActionBar action={actions.action} />
                {route !== "help" && <GuideButton onPress={() => go("help", { back: route })} />}
              </div>
            )}
          </main>
        </div>
      </TickContext.Provider>
    </PanelContext.Provider>
  );
}
