// The screen of each route.
import type { ComponentType } from "react";
import type { RouteName } from "../routes";
import { Active } from "./Active";
import { Blocked } from "./Blocked";
import { Blocker } from "./Blocker";
import { BlockNow } from "./BlockNow";
import { EmptyScreen } from "./EmptyScreen";
import { EndingEarly } from "./EndingEarly";
import { Recap } from "./Recap";
import { TaskScreen } from "./TaskScreen";
import { Today } from "./Today";

export const SCREENS: Record<RouteName, ComponentType> = {
  today: Today,
  task: TaskScreen,
  block_now: BlockNow,
  active: Active,
  recap: Recap,
  blocker: Blocker,
  schedules: EmptyScreen,
  schedule_edit: EmptyScreen,
  sites: EmptyScreen,
  forever: EmptyScreen,
  adult: EmptyScreen,
  unblock_request: EmptyScreen,
  blocked: Blocked,
  settings: EmptyScreen,
  nudges: EmptyScreen,
  read_with_me: EmptyScreen,
  chime: EmptyScreen,
  ending_early: EndingEarly,
  permissions: EmptyScreen,
  balance: EmptyScreen,
  account: EmptyScreen,
  alarms: EmptyScreen,
  help: EmptyScreen,
  planner: EmptyScreen,
};
