// The guide's questions, answers and steps, and how a typed question finds its entry.
import type { RouteName, RouteParams } from "../routes";

export interface GuideEntry {
  question: string;
  answer: string;
  steps: readonly string[];
  route: RouteName;
  params: RouteParams;
  routeLine: string;
  keys: readonly string[];
}

export const GUIDE: readonly GuideEntry[] = [
  {
    question: "How do I block social media?",
    answer: "Start a block from Today or Blocker. It lasts 30 minutes, 1 hour or any length you pick.",
    steps: ["Open Today and tap Block now", "Pick 30 min, 1 hour or Custom", "Tap the orange button at the bottom"],
    route: "block_now",
    params: { back: "today" },
    routeLine: "Opens Block now",
    keys: [
      "block",
      "block now",
      "quick block",
      "social",
      "social media",
      "now",
      "right now",
      "instagram",
      "tiktok",
      "twitter",
      "instagram.com",
      "hour",
      "30 min",
      "lock",
    ],
  },
  {
    question: "How do I block YouTube on weekends?",
    answer: "Add a schedule in Blocker, pick Weekends and set the times it blocks.",
    steps: [
      "Open Blocker, then Manage schedule",
      "Add a schedule and pick Weekends",
      "Set up to 3 times, then Save",
      "Check in What's blocked that youtube.com is on",
    ],
    route: "schedules",
    params: {},
    routeLine: "Opens Your schedule",
    keys: [
      "weekend",
      "weekends",
      "saturday",
      "sunday",
      "youtube",
      "schedule",
      "schedules",
      "every week",
      "weekly",
      "weekdays",
      "automatic",
      "automatically",
    ],
  },
  {
    question: "How do I end a block early?",
    answer: "You can. It costs $1 from your balance, then you wait a few minutes. Your streak resets.",
    steps: ["Tap the block at the top of the menu", "Tap End early and say why", "Spend $1, then wait"],
    route: "blocked",
    params: {},
    routeLine: "Opens the running block",
    keys: [
      "end",
      "early",
      "end early",
      "unblock",
      "unlock",
      "stop block",
      "cancel block",
      "stop the block",
      "need instagram",
      "get out",
    ],
  },
  {
    question: "How do I change my nudges?",
    answer: "You can check in every 10, 15, 20 or 30 minutes, or turn nudges off.",
    steps: ["Open Settings", "Tap Stay-on-task nudges", "Pick a time under Check in every"],
    route: "nudges",
    params: { back: "settings" },
    routeLine: "Opens Stay-on-task nudges",
    keys: [
      "nudge",
      "nudges",
      "check in",
      "check-in",
      "often",
      "remind",
      "reminder",
      "interval",
      "annoying",
      "switch away",
      "drift",
    ],
  },
  {
    question: "How do I start a focus timer?",
    answer: "Add the task on Today, then tap the orange button at the bottom. One timer runs for the whole task.",
    steps: ["Open Today", "Add a task of 25 minutes, 1 hour or a custom length", "Tap Start at the bottom"],
    route: "today",
    params: {},
    routeLine: "Opens Today",
    keys: ["task", "tasks", "todo", "to-do", "add task", "list", "focus", "timer", "start", "work on", "pomodoro"],
  },
  {
    question: "How do I top up my balance?",
    answer: "Top up from $5: pick $5, $10, $20 or $50. Ending a block early takes $1 from it.",
    steps: ["Open Settings, then Balance", "Pick an amount", "Tap Top up and finish in your browser"],
    route: "balance",
    params: { back: "settings" },
    routeLine: "Opens Balance",
    keys: ["balance", "top up", "topup", "money", "pay", "credit", "credits", "dollar", "refund", "buy"],
  },
  {
    question: "How do I block a site forever?",
    answer: "Add it to Blocked forever. To remove it later, you ask with a reason and it opens after 3 days.",
    steps: [
      "Open Blocker, then Blocked forever",
      "Type the site and add it",
      "To remove it, send a request. It opens in 3 days",
    ],
    route: "forever",
    params: {},
    routeLine: "Opens Blocked forever",
    keys: [
      "forever",
      "permanent",
      "permanently",
      "lifetime",
      "always",
      "adult",
      "porn",
      "never again",
      "gambling",
      "remove forever",
    ],
  },
  {
    question: "Which sites get blocked?",
    answer: "Every block uses one list: What's blocked. Turn sites on or off, or add your own.",
    steps: ["Open Blocker", "Tap What's blocked", "Switch sites on or off, or add one"],
    route: "sites",
    params: { back: "blocker" },
    routeLine: "Opens What's blocked",
    keys: [
      "which sites",
      "what's blocked",
      "whats blocked",
      "sites",
      "add site",
      "news",
      "shopping",
      "reddit",
      "list of sites",
    ],
  },
  {
    question: "How do I set a wake-up alarm?",
    answer: "Add an alarm with a time, a label and the days it repeats. It can start a block when it rings.",
    steps: ["Open Settings, then Alarms", "Tap Add alarm", "Pick the time and days, then Save"],
    route: "alarms",
    params: { back: "settings" },
    routeLine: "Opens Alarms",
    keys: ["alarm", "alarms", "wake", "wake up", "morning", "ring", "remind me at"],
  },
  {
    question: "How do I turn on the hourly chime?",
    answer: "Switch on Hourly chime and choose the hours it plays.",
    steps: ["Open Settings", "Tap Hourly chime", "Turn it on and pick the hours"],
    route: "chime",
    params: { back: "settings" },
    routeLine: "Opens Hourly chime",
    keys: ["chime", "hourly", "every hour", "bell", "sound", "on the hour"],
  },
  {
    question: "How do I stop nudges while I present?",
    answer: "Turn on I'm presenting. Nudges also pause by themselves while you share your screen.",
    steps: ["Open Settings, then Stay-on-task nudges", "Turn on I'm presenting", "Turn it off when you're done"],
    route: "nudges",
    params: { back: "settings" },
    routeLine: "Opens Stay-on-task nudges",
    keys: [
      "present",
      "presenting",
      "presentation",
      "share",
      "sharing",
      "screen share",
      "meeting",
      "call",
      "zoom",
      "demo",
      "quiet",
    ],
  },
  {
    question: "How do I sign in or sync?",
    answer: "Sign in to keep your tasks, blocks and balance in sync. Tamsel works fully without an account.",
    steps: ["Open Settings, then Account", "Sign in or create an account", "Tap Sync now any time"],
    route: "account",
    params: { back: "settings" },
    routeLine: "Opens Account",
    keys: [
      "account",
      "sign in",
      "login",
      "log in",
      "sync",
      "phone",
      "iphone",
      "android",
      "sign out",
      "password",
    ],
  },
  {
    question: "How do I plan my day?",
    answer: "Open the day planner. Quib suggests block times and you pick what to work on.",
    steps: ["Open the day planner", "Pick a suggested plan", "Choose today's tasks"],
    route: "planner",
    params: {},
    routeLine: "Opens the day planner",
    keys: [
      "plan my day",
      "planner",
      "day plan",
      "today's plan",
      "organise",
      "organize",
      "mascot",
      "quib",
      "tomorrow",
    ],
  },
];

/** The questions offered under "Try asking". */
export const SUGGESTIONS: readonly GuideEntry[] = GUIDE.slice(0, 6);

const LONG_KEY = 4;
const EXACT_QUESTION = 10;

/** Lower case, only a–z, 0–9, ".", "-", "'" and single blanks, with a blank at each end. */
export function normalizeQuestion(text: string): string {
  const words = text
    .toLowerCase()
    .replace(/[^a-z0-9.\-' ]/g, " ")
    .replace(/ +/g, " ")
    .trim();
  return ` ${words} `;
}

/** How well an entry answers a question. */
export function scoreEntry(entry: GuideEntry, question: string): number {
  const text = normalizeQuestion(question);
  let score = 0;
  for (const key of entry.keys) {
    if (text.includes(` ${key} `) || (key.length > LONG_KEY && text.includes(key))) {
      score += key.includes(" ") ? 2 : 1;
    }
  }
  if (entry.question.toLowerCase() === question.trim().toLowerCase()) score += EXACT_QUESTION;
  return score;
}

/** The entry that answers a question best; the earlier one on a tie; null when none scores. */
export function answerFor(question: string): GuideEntry | null {
  let best: GuideEntry | null = null;
  let bestScore = 0;
  for (const entry of GUIDE) {
    const score = scoreEntry(entry, question);
    if (score > bestScore) {
      best = entry;
      bestScore = score;
    }
  }
  return best;
}
