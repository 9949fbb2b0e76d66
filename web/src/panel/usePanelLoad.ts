// The panel's state from the native side: the first load, its failure and a retry.
import { useCallback, useEffect, useRef, useState } from "react";
import { api, isNative, windowIsVisible, type Snapshot } from "../shared";
import { panelErrorText } from "./errorText";
import { isRoute, type RouteName } from "./routes";
import { startRoute } from "./startRule";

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

function hashRoute(): RouteName | null {
  const name = decodeURIComponent(location.hash.replace(/^#\/?/, ""));
  return isRoute(name) ? name : null;
}

/** What the first load found: the state, the route to open and whether the window showed. */
export interface Opening {
  snapshot: Snapshot;
  route: RouteName;
  visible: boolean;
}

export interface PanelLoad {
  snapshot: Snapshot | null;
  setSnapshot: (next: Snapshot) => void;
  loadError: string | null;
  load: () => void;
}

/** Loads the snapshot, then hands the first route to `opened` in the same render. */
export function usePanelLoad(
  firstQuestions: FirstQuestions | undefined,
  opened: (opening: Opening) => void,
): PanelLoad {
  const [snapshot, setSnapshotState] = useState<Snapshot | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const onOpened = useRef(opened);
  onOpened.current = opened;
  // The first load takes the questions the page asked before it rendered.
  const asked = useRef<FirstQuestions | null>(firstQuestions ?? null);

  const load = useCallback(async () => {
    setLoadError(null);
    const questions = asked.current ?? askFirstQuestions();
    asked.current = null;
    try {
      const visibility = questions.visible;
      const first = await questions.state;
      let route = isNative ? null : hashRoute();
      let visible = true;
      if (!route) {
        visible = await visibility;
        route = startRoute(first, visible);
      }
      onOpened.current({ snapshot: first, route, visible });
      setSnapshotState(first);
    } catch (error) {
      setLoadError(panelErrorText(error));
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const setSnapshot = useCallback((next: Snapshot) => setSnapshotState(next), []);
  const retry = useCallback(() => void load(), [load]);
  return { snapshot, setSnapshot, loadError, load: retry };
}
