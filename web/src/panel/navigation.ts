// The current route and the history of earlier ones.
import { backTarget, type Route, type RouteName, type RouteParams } from "./routes";

export const HISTORY_LIMIT = 20;

export interface Navigation {
  current: Route;
  /** Earlier routes, oldest first, each route at most once. */
  history: Route[];
}

export function startAt(name: RouteName, params: RouteParams = {}): Navigation {
  return { current: { name, params }, history: [] };
}

/** Goes to a route; going to the current route only replaces its parameters. */
export function navigate(nav: Navigation, name: RouteName, params: RouteParams = {}): Navigation {
  if (name === nav.current.name) return { ...nav, current: { name, params } };
  const history = nav.history.filter((entry) => entry.name !== nav.current.name);
  history.push(nav.current);
  return { current: { name, params }, history: history.slice(-HISTORY_LIMIT) };
}

/** Goes back to the current route's target, with the parameters it last had. */
export function goBack(nav: Navigation): Navigation {
  const target = backTarget(nav.current);
  let params: RouteParams = {};
  for (let i = nav.history.length - 1; i >= 0; i--) {
    if (nav.history[i].name === target) {
      params = nav.history[i].params;
      break;
    }
  }
  const history = nav.history.filter(
    (entry) => entry.name !== nav.current.name && entry.name !== target,
  );
  return { current: { name: target, params }, history };
}

/** The key of a screen instance: a new key swaps the screen. */
export function screenKey(route: Route): string {
  const p = route.params;
  return [route.name, p.task_id ?? "", p.schedule_id ?? "", p.domain ?? ""].join("|");
}
