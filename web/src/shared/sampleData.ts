// The sample state of the browser preview.
import type { BlockedSite, Permissions, Snapshot } from "./types";

export const DEFAULT_SOCIAL_SITES: BlockedSite[] = [
  { domain: "youtube.com", name: "YouTube", group: "social", on: true },
  { domain: "x.com", name: "X", group: "social", on: true },
  { domain: "tiktok.com", name: "TikTok", group: "social", on: true },
  { domain: "instagram.com", name: "Instagram", group: "social", on: true },
  { domain: "facebook.com", name: "Facebook", group: "social", on: true },
  { domain: "reddit.com", name: "Reddit", group: "social", on: true },
];

function localDayKey(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function sampleSnapshot(now: Date = new Date()): Snapshot {
  const stamp = now.toISOString();
  const task = (n: number, title: string, done: boolean) => ({
    id: `t${n}`,
    list_id: "list-today",
    title,
    est_minutes: 25,
    category: null,
    due_at: null,
    status: done ? "done" : "open",
    sort_order: n - 1,
    updated_at: stamp,
  });
  return {
    now: stamp,
    today: localDayKey(now),
    account: {
      signed_in: false,
      email: null,
      name: null,
      balance_cents: 0,
      last_sync_at: null,
      online: false,
    },
    onboarding_done: false,
    settings: {
      nudges: {
        enabled: true,
        checkin_min: 15,
        drift_enabled: false,
        drift_grace_sec: 60,
        read_with_me: false,
        read_label: "Read with me",
        pause_when_sharing: true,
      },
      chime: { enabled: true, from: "09:00", to: "18:00", sound: "glass" },
      end_early_wait_min: 5,
      block_warning_min: 5,
      sites: DEFAULT_SOCIAL_SITES.map((site) => ({ ...site })),
      task_apps: {},
      updated_at: stamp,
    },
    lists: [{ id: "list-today", name: "Today", sort_order: 0, updated_at: stamp }],
    tasks: [
      task(1, "Write investor deck", false),
      task(2, "Reply to design review", false),
      task(3, "Plan the week", true),
    ],
    next_task_id: "t1",
    schedules: [],
    locks: [],
    active_blocks: [],
    block_stretch: null,
    next_block: null,
    lifetime: [],
    unblock_requests: [],
    adult_list_on: true,
    alarms: [],
    focus: null,
    last_session: null,
    day_plan_today: null,
    planner_suggestions: [
      {
        id: "usual",
        title: "Your usual",
        blocks: [
          { start: "06:00", end: "10:00" },
          { start: "20:00", end: "23:00" },
        ],
        why: "Mornings are a good start. I'll learn your usual times as you go.",
        learned: false,
      },
      {
        id: "standard",
        title: "Standard work day",
        blocks: [{ start: "09:00", end: "17:00" }],
        why: "A classic work day: 9 AM–5 PM.",
        learned: false,
      },
      {
        id: "both",
        title: "Both",
        blocks: [
          { start: "06:00", end: "17:00" },
          { start: "20:00", end: "23:00" },
        ],
        why: "Your usual times plus the work day: 6 AM–5 PM, 8–11 PM.",
        learned: false,
      },
    ],
    yesterday: { blocks_kept: 2, blocks_total: 2, tasks_done: 4, tasks_total: 5 },
    streak: 12,
    presenting: false,
    dry_run: true,
  };
}

export function samplePermissions(): Permissions {
  return { hosts: false, notifications: false, automation: false };
}
