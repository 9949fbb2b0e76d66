// The screen of each route.
import type { ComponentType } from "react";
import type { RouteName } from "../routes";
import { EmptyScreen } from "./EmptyScreen";

export const SCREENS: Record<RouteName, ComponentType> = {
  today: EmptyScreen,
  task: EmptyScreen,
  block_now: EmptyScreen,
  active: EmptyScreen,
  recap: EmptyScreen,
  blocker: EmptyScreen,
  schedules: EmptyScreen,
  schedule_edit: EmptyScreen,
  sites: EmptyScreen,
  forever: EmptyScreen,
  adult: EmptyScreen,
  unblock_request: EmptyScreen,
  blocked: EmptyScreen,
  settings: EmptyScreen,
  nudges: EmptyScreen,
  read_with_me: EmptyScreen,
  chime: EmptyScreen,
  ending_early: EmptyScreen,
  permissions: EmptyScreen,
  balance: EmptyScreen,
  account: EmptyScreen,
  alarms: EmptyScreen,
  help: EmptyScreen,
  planner: EmptyScreen,
};
