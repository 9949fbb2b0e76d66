// The panel's routes: where "back" leads from each and which top tab it lights.

export type RouteName =
  | "today"
  | "task"
  | "block_now"
  | "active"
  | "recap"
  | "blocker"
  | "schedules"
  | "schedule_edit"
  | "sites"
  | "forever"
  | "adult"
  | "unblock_request"
  | "blocked"
  | "settings"
  | "nudges"
  | "read_with_me"
  | "chime"
  | "ending_early"
  | "permissions"
  | "balance"
  | "account"
  | "alarms"
  | "help"
  | "planner";

export type Tab = "today" | "blocker" | null;

export interface RouteParams {
  back?: string;
  task_id?: string;
  schedule_id?: string;
  slot_index?: number;
  domain?: string;
  request_kind?: string;
}

export interface Route {
  name: RouteName;
  params: RouteParams;
}

interface RouteRow {
  back: RouteName;
  tab: Tab;
}

export const ROUTES: Readonly<Record<RouteName, RouteRow>> = {
  today: { back: "today", tab: "today" },
  task: { back: "today", tab: "today" },
  block_now: { back: "today", tab: "today" },
  active: { back: "today", tab: "today" },
  recap: { back: "today", tab: "today" },
  blocker: { back: "blocker", tab: "blocker" },
  schedules: { back: "blocker", tab: "blocker" },
  schedule_edit: { back: "schedules", tab: "blocker" },
  sites: { back: "blocker", tab: "blocker" },
  forever: { back: "blocker", tab: "blocker" },
  adult: { back: "forever", tab: "blocker" },
  unblock_request: { back: "forever", tab: "blocker" },
  blocked: { back: "today", tab: "blocker" },
  settings: { back: "today", tab: null },
  nudges: { back: "settings", tab: null },
  read_with_me: { back: "settings", tab: null },
  chime: { back: "settings", tab: null },
  ending_early: { back: "settings", tab: null },
  permissions: { back: "settings", tab: null },
  balance: { back: "settings", tab: null },
  account: { back: "settings", tab: null },
  alarms: { back: "settings", tab: null },
  help: { back: "today", tab: null },
  planner: { back: "today", tab: null },
};

export function isRoute(name: unknown): name is RouteName {
  return typeof name === "string" && Object.prototype.hasOwnProperty.call(ROUTES, name);
}

/** Where "back" leads: the route's `back` parameter when set, else the table's. */
export function backTarget(route: Route): RouteName {
  if (isRoute(route.params.back)) return route.params.back;
  if (route.name === "unblock_request" && route.params.request_kind === "adult") return "adult";
  return ROUTES[route.name].back;
}

/** The top tab a route lights. */
export function litTab(route: Route): Tab {
  if (route.name === "block_now") return route.params.back === "blocker" ? "blocker" : "today";
  return ROUTES[route.name].tab;
}
