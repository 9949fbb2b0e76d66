// The records the native side sends to the pages, as the pages read them. Field
// names are the native JSON keys; the pages never patch these, they replace the
// whole `Snapshot` with every reply and every `state_changed`.

export interface Account {
  signed_in: boolean;
  email: string | null;
  name: string | null;
  balance_cents: number;
  last_sync_at: string | null;
  online: boolean;
}

export interface NudgeSettings {
  enabled: boolean;
  checkin_min: number;
  drift_enabled: boolean;
  drift_grace_sec: number;
  read_with_me: boolean;
  read_label: string;
  pause_when_sharing: boolean;
}

export interface Chime {
  enabled: boolean;
  from: string;
  to: string;
  sound: string;
}

export type SiteGroup = "social" | "news" | "shopping";

export interface BlockedSite {
  domain: string;
  name: string;
  group: SiteGroup | string;
  on: boolean;
}

export interface Settings {
  nudges: NudgeSettings;
  chime: Chime;
  end_early_wait_min: number;
  block_warning_min: number;
  sites: BlockedSite[];
  task_apps: Record<string, string[]>;
  updated_at: string;
}

export interface TaskList {
  id: string;
  name: string;
  sort_order: number;
  updated_at: string;
}

export interface Task {
  id: string;
  list_id: string;
  title: string;
  est_minutes: number;
  category: string | null;
  due_at: string | null;
  status: string;
  sort_order: number;
  updated_at: string;
}

export interface ScheduleSlot {
  id: string;
  start: string;
  end: string;
  on: boolean;
}

export interface TimeRange {
  start: string;
  end: string;
}

export interface TodayKeeps {
  date: string;
  slots: TimeRange[];
}

export type DayPreset = "every" | "weekdays" | "weekends" | "custom";

export interface Schedule {
  id: string;
  name: string | null;
  days_preset: DayPreset | string;
  days: number[];
  slots: ScheduleSlot[];
  today_keeps: TodayKeeps | null;
  removed: boolean;
  updated_at: string;
}

export interface Lock {
  id: string;
  kind: string;
  starts_at: string;
  ends_at: string;
  broken_at: string | null;
  updated_at: string;
}

export interface ActiveBlock {
  source_id: string;
  kind: string;
  label: string;
  starts_at: string;
  ends_at: string;
}

export interface BlockStretch {
  starts_at: string;
  ends_at: string;
  labels: string[];
  source_ids: string[];
  domains: string[];
  ending_at: string | null;
}

export interface NextBlock {
  label: string;
  starts_at: string;
  ends_at: string;
}

export interface LifetimeBlock {
  id: string;
  domain: string;
  confirmed_at: string;
}

export interface UnblockRequest {
  id: string;
  kind: "own" | "adult" | string;
  domain: string;
  reason: string;
  created_at: string;
  opens_at: string;
  cancelled_at: string | null;
  declined_at: string | null;
  updated_at: string;
}

export interface Alarm {
  id: string;
  label: string;
  time: string;
  days: number[];
  sound: string;
  block_minutes: number | null;
  enabled: boolean;
  updated_at: string;
}

export interface FocusState {
  session_id: string;
  kind: "focus" | "break" | string;
  task_id: string | null;
  task_title: string | null;
  started_at: string;
  ends_at: string;
  total_sec: number;
  remaining_sec: number;
  paused: boolean;
  lock_id: string | null;
  on_task_apps: string[];
}

export interface LastSession {
  session_id: string;
  kind: string;
  task_id: string | null;
  task_title: string | null;
  outcome: "done" | "notdone" | "timeup" | string;
  focused_sec: number;
  ended_at: string;
  blocked: boolean;
}

export interface DayPlan {
  date: string;
  planned_at: string | null;
  skipped: boolean;
}

export interface SuggestionBlock {
  start: string;
  end: string;
}

export interface Suggestion {
  id: "usual" | "standard" | "both" | string;
  title: string;
  blocks: SuggestionBlock[];
  why: string;
  learned: boolean;
}

export interface Yesterday {
  blocks_kept: number;
  blocks_total: number;
  tasks_done: number;
  tasks_total: number;
}

export interface Snapshot {
  now: string;
  today: string;
  account: Account;
  onboarding_done: boolean;
  settings: Settings;
  lists: TaskList[];
  tasks: Task[];
  next_task_id: string | null;
  schedules: Schedule[];
  locks: Lock[];
  active_blocks: ActiveBlock[];
  block_stretch: BlockStretch | null;
  next_block: NextBlock | null;
  lifetime: LifetimeBlock[];
  unblock_requests: UnblockRequest[];
  adult_list_on: boolean;
  alarms: Alarm[];
  focus: FocusState | null;
  last_session: LastSession | null;
  day_plan_today: DayPlan | null;
  planner_suggestions: Suggestion[];
  yesterday: Yesterday;
  streak: number;
  presenting: boolean;
  dry_run: boolean;
}

export interface Permissions {
  hosts: boolean;
  notifications: boolean;
  automation: boolean;
}

export interface BalanceEntry {
  id: string;
  kind: string;
  amount_cents: number;
  note: string;
  created_at: string;
}

export interface BalanceLedger {
  balance_cents: number;
  ledger: BalanceEntry[];
}

export interface TickPayload {
  now: string;
  focus_remaining_sec: number | null;
  block_remaining_sec: number | null;
}

export type NudgeKind = "checkin" | "drift" | "chime" | "read";

export interface Nudge {
  kind: NudgeKind;
  task_title: string | null;
  remaining_label: string | null;
  drift_target: string | null;
  drift_seconds: number | null;
  read_line: string | null;
  read_label: string | null;
  chime_time: string | null;
}

export interface NudgeHide {
  kind: NudgeKind;
}

export interface NavigatePayload {
  route: string;
}

export interface PanelAnchorPayload {
  x: number | null;
}

export interface ShortcutPayload {
  action: "open" | "focus" | "add_task" | string;
}
