// The pages' copies of the native limits; the native side enforces them itself.

export const MAX_OPEN_TASKS = 7;
export const DEFAULT_TASK_MINUTES = 25;
export const LONG_TASK_MINUTES = 60;
export const MIN_TASK_MINUTES = 5;
export const MAX_TASK_MINUTES = 240;
export const QUICK_BLOCK_CHOICES = [30, 60] as const;
export const MIN_BLOCK_MINUTES = 5;
export const MAX_BLOCK_MINUTES = 720;
export const ADD_TIME_MINUTES = 30;
export const BREAK_MINUTES = 5;
export const MAX_SLOTS = 3;
export const MIN_SLOT_MINUTES = 30;
export const UNBLOCK_WAIT_DAYS = 3;
export const END_EARLY_COST_CENTS = 100;
export const MIN_TOP_UP_CENTS = 500;
export const TOP_UP_CHOICES_USD = [5, 10, 20, 50] as const;
export const END_EARLY_WAIT_CHOICES = [5, 10, 20] as const;

export const SITE_GROUPS = [
  { id: "social", label: "Social media" },
  { id: "news", label: "News" },
  { id: "shopping", label: "Shopping" },
] as const;

export const DAY_PRESETS = [
  { id: "every", label: "Every day" },
  { id: "weekdays", label: "Weekdays" },
  { id: "weekends", label: "Weekends" },
  { id: "custom", label: "Custom" },
] as const;

export const DAY_NAMES = [
  "Monday",
  "Tuesday",
  "Wednesday",
  "Thursday",
  "Friday",
  "Saturday",
  "Sunday",
] as const;

export const MONTHS = [
  "Jan",
  "Feb",
  "Mar",
  "Apr",
  "May",
  "Jun",
  "Jul",
  "Aug",
  "Sep",
  "Oct",
  "Nov",
  "Dec",
] as const;
