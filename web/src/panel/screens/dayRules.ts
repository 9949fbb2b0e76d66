// What the screens of the working day read from the snapshot.
import { SITE_GROUPS, siteLabel } from "../../format";
import type { BlockedSite, Settings, Snapshot, Task } from "../../shared";

export function isOpen(task: Task): boolean {
  return task.status !== "done";
}

export function byOrder(tasks: readonly Task[]): Task[] {
  return [...tasks].sort((a, b) => a.sort_order - b.sort_order);
}

/** The snapshot's next task, else the first open task by order, else none. */
export function nextTask(snapshot: Snapshot): Task | null {
  const named = snapshot.next_task_id ? snapshot.tasks.find((t) => t.id === snapshot.next_task_id) : undefined;
  return named ?? byOrder(snapshot.tasks).find(isOpen) ?? null;
}

/** The first open task by order other than `exceptId`. */
export function nextOtherTask(snapshot: Snapshot, exceptId: string | null): Task | null {
  return byOrder(snapshot.tasks).find((t) => isOpen(t) && t.id !== exceptId) ?? null;
}

export function siteName(site: BlockedSite): string {
  return site.name || siteLabel(site.domain);
}

/** The labels of the site groups, in their order, that hold a switched-on site. */
export function groupLabelsOn(settings: Settings): string[] {
  const on = settings.sites.filter((s) => s.on);
  return SITE_GROUPS.filter((g) => on.some((s) => s.group === g.id)).map((g) => g.label);
}

/** The line under "Block social media": social sites on, else all sites on, else a prompt. */
export function socialLine(settings: Settings): string {
  const on = settings.sites.filter((s) => s.on);
  const social = on.filter((s) => s.group === "social").map(siteName);
  const names = social.length ? social : on.map(siteName);
  if (!names.length) return "Pick sites to block";
  return names.length > 3 ? `${names.slice(0, 3).join(", ")}…` : names.join(", ");
}

/** The amount "Add more time" would add: 30, or a custom whole number from 5 to 240. */
export function moreMinutes(choice: "30" | "custom", custom: string): number | null {
  if (choice === "30") return 30;
  const n = Number(custom.trim());
  return Number.isInteger(n) && n >= 5 && n <= 240 && custom.trim() !== "" ? n : null;
}

const CUSTOM_FIELD_START = 45;

/** What the custom length field shows when Custom is picked: a custom length as it is, else 45. */
export function customFieldStart(estMinutes: number): number {
  return estMinutes === 25 || estMinutes === 60 ? CUSTOM_FIELD_START : estMinutes;
}

/** A custom task length typed in the field: rounded, or null when it is no number or out of range. */
export function customTaskMinutes(text: string): number | null {
  if (text.trim() === "") return null;
  const n = Math.round(Number(text));
  return Number.isFinite(n) && n >= 5 && n <= 240 ? n : null;
}
