// The browser preview's stand-in for the native side: the same commands as
// `nativeCommands`, answered from a sample state after a short delay.
import type { Commands } from "./nativeCommands";
import { nowIso } from "./ids";
import { samplePermissions, sampleSnapshot } from "./sampleData";
import type { Permissions, Schedule, Snapshot } from "./types";

const REPLY_MS = 350;

function deepCopy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

function after<T>(ms: number, value: () => T): Promise<T> {
  return new Promise((resolve) => setTimeout(() => resolve(value()), ms));
}

function refuseAfter(ms: number, error: string): Promise<never> {
  return new Promise((_, reject) => setTimeout(() => reject(error), ms));
}

/** A fresh preview, starting from the sample state. */
export function makePreviewCommands(start: Snapshot = sampleSnapshot()): Commands {
  const sample: Snapshot = deepCopy(start);
  const permissions: Permissions = samplePermissions();
  const reply = (ms = REPLY_MS) => after(ms, () => deepCopy(sample));
  const signIn = (email: string, name: string | null) => {
    sample.account = { ...sample.account, signed_in: true, email, name, online: true };
  };

  const commands: Commands = {
    getState: () => Promise.resolve(deepCopy(sample)),
    register: (name, email, password) => {
      void password;
      if (email.includes("offline")) return refuseAfter(REPLY_MS, "offline: Can't reach Tamsel");
      signIn(email, name.trim() || null);
      return reply();
    },
    login: (email, password) => {
      if (password.length < 8) return refuseAfter(REPLY_MS, "invalid: Wrong email or password");
      signIn(email, sample.account.name);
      return reply();
    },
    upsertSchedule: (schedule: Schedule) => {
      sample.schedules = sample.schedules.filter((s) => s.id !== schedule.id);
      sample.schedules.push(deepCopy(schedule));
      return reply();
    },
    addTask: (title, est_minutes) => {
      sample.tasks.push({
        id: `t${Date.now()}`,
        list_id: "list-today",
        title,
        est_minutes,
        category: null,
        due_at: null,
        status: "open",
        sort_order: sample.tasks.length,
        updated_at: nowIso(),
      });
      return reply();
    },
    deleteTask: (id) => {
      sample.tasks = sample.tasks.filter((t) => t.id !== id);
      return reply();
    },
    checkPermissions: () => after(80, () => ({ ...permissions })),
    requestPermission: (which) => {
      permissions[which] = true;
      return after(600, () => ({ ...permissions }));
    },
    completeOnboarding: () => {
      sample.onboarding_done = true;
      return reply();
    },
    finishOnboardingWindow: () => {
      console.log("[preview] finish_onboarding_window");
      return after(REPLY_MS, () => null);
    },
    nudgeAction: (action) => {
      console.log("[preview] nudge_action", action);
      return Promise.resolve(null);
    },
    setDayPlan: (date, skipped) => {
      sample.day_plan_today = { date, skipped, planned_at: skipped ? null : nowIso() };
      return reply();
    },
    // Every other command answers with the unchanged sample.
    renameTask: () => reply(),
    setTaskMinutes: () => reply(),
    setTaskDone: () => reply(),
    startFocus: () => reply(),
    pauseFocus: () => reply(),
    resumeFocus: () => reply(),
    stopFocus: () => reply(),
    startBreak: () => reply(),
    addFocusTime: () => reply(),
    dismissRecap: () => reply(),
    startQuickBlock: () => reply(),
    extendBlock: () => reply(),
    endBlockEarly: () => reply(),
    deleteSchedule: () => reply(),
    setSlotOn: () => reply(),
    setSiteOn: () => reply(),
    addSite: () => reply(),
    addLifetime: () => reply(),
    searchAdultList: () => reply() as unknown as Promise<string[]>,
    requestUnblock: () => reply(),
    cancelRequest: () => reply(),
    getBalance: () => after(REPLY_MS, () => ({ balance_cents: sample.account.balance_cents, ledger: [] })),
    topUp: () => reply() as unknown as Promise<null>,
    updateSettings: (settings) => {
      sample.settings = deepCopy(settings);
      return reply();
    },
    upsertAlarm: () => reply(),
    deleteAlarm: () => reply(),
    logout: () => {
      sample.account = { ...sample.account, signed_in: false, email: null, name: null };
      return reply();
    },
    syncNow: () => reply(),
    setPresenting: (on) => {
      sample.presenting = on;
      return reply();
    },
    showPanel: () => reply(),
    hidePanel: () => reply(),
    quitApp: () => reply(),
    devTriggerNudge: () => reply(),
  };
  return commands;
}

export const previewCommands: Commands = makePreviewCommands();
