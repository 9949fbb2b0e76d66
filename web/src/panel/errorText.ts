// What the panel shows for a failed command.
import { errorCode, errorDetail } from "../shared";

const TEXTS: Record<string, string> = {
  today_locked: "Today only gets longer. Shorter times start tomorrow.",
  list_full: "Today holds 7 open tasks. Finish one to add another.",
  slots_full: "A schedule holds up to 3 times. Need more? Use Quick block.",
  insufficient_balance: "Your balance is too low. Top up first.",
  block_running: "A block is running, so that can't change until it ends.",
  lifetime_permanent: "Sites blocked forever can only go through a request.",
  request_pending: "There's already a request for that site.",
  offline: "Can't reach Tamsel right now. Check your connection and try again.",
  not_signed_in: "Sign in first to do that.",
  invalid: "That didn't look right. Please check it and try again.",
};

export function panelErrorText(error: unknown): string {
  const code = errorCode(error);
  if (Object.prototype.hasOwnProperty.call(TEXTS, code)) return TEXTS[code];
  return errorDetail(error) || "Something went wrong. Please try again.";
}
