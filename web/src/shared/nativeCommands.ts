// One wrapper per native command, with exactly the argument keys the command
// reads. Each returns the promise of the command's reply.
import { invoke } from "./bridge";
import type {
  Alarm,
  BalanceLedger,
  Permissions,
  Schedule,
  Settings,
  Snapshot,
} from "./types";

export type PermissionName = "hosts" | "notifications" | "automation";
export type UnblockKind = "own" | "adult";

export interface Commands {
  getState(): Promise<Snapshot>;
  addTask(title: string, estMinutes: number): Promise<Snapshot>;
  renameTask(id: string, title: string): Promise<Snapshot>;
  setTaskMinutes(id: string, estMinutes: number): Promise<Snapshot>;
  setTaskDone(id: string, done: boolean): Promise<Snapshot>;
  deleteTask(id: string): Promise<Snapshot>;
  startFocus(taskId: string | null, minutes: number, blockDistractions: boolean): Promise<Snapshot>;
  pauseFocus(): Promise<Snapshot>;
  resumeFocus(): Promise<Snapshot>;
  stopFocus(done: boolean): Promise<Snapshot>;
  startBreak(minutes?: number): Promise<Snapshot>;
  addFocusTime(taskId: string | null, minutes: number): Promise<Snapshot>;
  dismissRecap(): Promise<Snapshot>;
  startQuickBlock(minutes: number): Promise<Snapshot>;
  extendBlock(minutes: number): Promise<Snapshot>;
  endBlockEarly(reason: string): Promise<Snapshot>;
  upsertSchedule(schedule: Schedule): Promise<Snapshot>;
  deleteSchedule(id: string): Promise<Snapshot>;
  setSlotOn(scheduleId: string, slotId: string, on: boolean): Promise<Snapshot>;
  setSiteOn(domain: string, on: boolean): Promise<Snapshot>;
  addSite(domain: string, group: string): Promise<Snapshot>;
  addLifetime(domain: string): Promise<Snapshot>;
  searchAdultList(query: string): Promise<string[]>;
  requestUnblock(kind: UnblockKind, domain: string, reason: string): Promise<Snapshot>;
  cancelRequest(id: string): Promise<Snapshot>;
  getBalance(): Promise<BalanceLedger>;
  topUp(amountUsd: number): Promise<null>;
  updateSettings(settings: Settings): Promise<Snapshot>;
  upsertAlarm(alarm: Alarm): Promise<Snapshot>;
  deleteAlarm(id: string): Promise<Snapshot>;
  register(name: string, email: string, password: string): Promise<Snapshot>;
  login(email: string, password: string): Promise<Snapshot>;
  logout(): Promise<Snapshot>;
  syncNow(): Promise<Snapshot>;
  completeOnboarding(): Promise<Snapshot>;
  setDayPlan(date: string, skipped: boolean): Promise<Snapshot>;
  nudgeAction(action: string): Promise<unknown>;
  setPresenting(on: boolean): Promise<Snapshot>;
  checkPermissions(): Promise<Permissions>;
  requestPermission(which: PermissionName): Promise<Permissions>;
  showPanel(route: string): Promise<unknown>;
  hidePanel(): Promise<unknown>;
  finishOnboardingWindow(): Promise<unknown>;
  quitApp(): Promise<unknown>;
  devTriggerNudge(kind: string): Promise<unknown>;
}

export const nativeCommands: Commands = {
  getState: () => invoke("get_state"),
  addTask: (title, est_minutes) => invoke("add_task", { title, est_minutes }),
  renameTask: (id, title) => invoke("rename_task", { id, title }),
  setTaskMinutes: (id, est_minutes) => invoke("set_task_minutes", { id, est_minutes }),
  setTaskDone: (id, done) => invoke("set_task_done", { id, done }),
  deleteTask: (id) => invoke("delete_task", { id }),
  startFocus: (task_id, minutes, block_distractions) =>
    invoke("start_focus", { task_id, minutes, block_distractions }),
  pauseFocus: () => invoke("pause_focus"),
  resumeFocus: () => invoke("resume_focus"),
  stopFocus: (done) => invoke("stop_focus", { done }),
  startBreak: (minutes = 5) => invoke("start_break", { minutes }),
  addFocusTime: (task_id, minutes) => invoke("add_focus_time", { task_id, minutes }),
  dismissRecap: () => invoke("dismiss_recap"),
  startQuickBlock: (minutes) => invoke("start_quick_block", { minutes }),
  extendBlock: (minutes) => invoke("extend_block", { minutes }),
  endBlockEarly: (reason) => invoke("end_block_early", { reason }),
  upsertSchedule: (schedule) => invoke("upsert_schedule", { schedule }),
  deleteSchedule: (id) => invoke("delete_schedule", { id }),
  setSlotOn: (schedule_id, slot_id, on) => invoke("set_slot_on", { schedule_id, slot_id, on }),
  setSiteOn: (domain, on) => invoke("set_site_on", { domain, on }),
  addSite: (domain, group) => invoke("add_site", { domain, group }),
  addLifetime: (domain) => invoke("add_lifetime", { domain }),
  searchAdultList: (query) => invoke("search_adult_list", { query }),
  requestUnblock: (kind, domain, reason) => invoke("request_unblock", { kind, domain, reason }),
  cancelRequest: (id) => invoke("cancel_request", { id }),
  getBalance: () => invoke("get_balance"),
  topUp: (amount_usd) => invoke("top_up", { amount_usd }),
  updateSettings: (settings) => invoke("update_settings", { settings }),
  upsertAlarm: (alarm) => invoke("upsert_alarm", { alarm }),
  deleteAlarm: (id) => invoke("delete_alarm", { id }),
  register: (name, email, password) => invoke("register", { name, email, password }),
  login: (email, password) => invoke("login", { email, password }),
  logout: () => invoke("logout"),
  syncNow: () => invoke("sync_now"),
  completeOnboarding: () => invoke("complete_onboarding"),
  setDayPlan: (date, skipped) => invoke("set_day_plan", { date, skipped }),
  nudgeAction: (action) => invoke("nudge_action", { action }),
  setPresenting: (on) => invoke("set_presenting", { on }),
  checkPermissions: () => invoke("check_permissions"),
  requestPermission: (which) => invoke("request_permission", { which }),
  showPanel: (route) => invoke("show_panel", { route }),
  hidePanel: () => invoke("hide_panel"),
  finishOnboardingWindow: () => invoke("finish_onboarding_window"),
  quitApp: () => invoke("quit_app"),
  devTriggerNudge: (kind) => invoke("dev_trigger_nudge", { kind }),
};
