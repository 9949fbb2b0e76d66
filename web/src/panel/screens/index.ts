// The screen of each route.
import type { ComponentType } from "react";
import type { RouteName } from "../routes";
import { AccountScreen } from "./AccountScreen";
import { Active } from "./Active";
import { Adult } from "./Adult";
import { Alarms } from "./Alarms";
import { BalanceScreen } from "./BalanceScreen";
import { Blocked } from "./Blocked";
import { Blocker } from "./Blocker";
import { BlockNow } from "./BlockNow";
import { ChimeScreen } from "./ChimeScreen";
import { EndingEarly } from "./EndingEarly";
import { Forever } from "./Forever";
import { HelpScreen } from "./HelpScreen";
import { NudgesScreen } from "./NudgesScreen";
import { PermissionsScreen } from "./PermissionsScreen";
import { Planner } from "./Planner";
import { ReadWithMeScreen } from "./ReadWithMeScreen";
import { Recap } from "./Recap";
import { ScheduleEdit } from "./ScheduleEdit";
import { Schedules } from "./Schedules";
import { SettingsScreen } from "./SettingsScreen";
import { Sites } from "./Sites";
import { TaskScreen } from "./TaskScreen";
import { Today } from "./Today";
import { UnblockRequest } from "./UnblockRequest";

export const SCREENS: Record<RouteName, ComponentType> = {
  today: Today,
  task: TaskScreen,
  block_now: BlockNow,
  active: Active,
  recap: Recap,
  blocker: Blocker,
  schedules: Schedules,
  schedule_edit: ScheduleEdit,
  sites: Sites,
  forever: Forever,
  adult: Adult,
  unblock_request: UnblockRequest,
  blocked: Blocked,
  settings: SettingsScreen,
  nudges: NudgesScreen,
  read_with_me: ReadWithMeScreen,
  chime: ChimeScreen,
  ending_early: EndingEarly,
  permissions: PermissionsScreen,
  balance: BalanceScreen,
  account: AccountScreen,
  alarms: Alarms,
  help: HelpScreen,
  planner: Planner,
};
