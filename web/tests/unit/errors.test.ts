import { describe, expect, it } from "vitest";
import { errorCode, errorText } from "../../src/shared/errors";
import { panelErrorText } from "../../src/panel/errorText";

describe("errorCode", () => {
  it.each([
    ["invalid: That task doesn't exist.", "invalid"],
    ["  offline : no route", "offline"],
    ["  no colon here  ", "no colon here"],
    [null, ""],
    [undefined, ""],
    [new Error("list_full: Today is full"), "list_full"],
  ])("%s -> %s", (error, code) => {
    expect(errorCode(error)).toBe(code);
  });
});

describe("onboarding error texts", () => {
  it.each([
    ["offline: socket closed", "Can't reach Tamsel right now. You can continue offline and sign in later."],
    ["offline", "Can't reach Tamsel right now. You can continue offline and sign in later."],
    ["invalid:", "Check your email and password."],
    ["invalid: Wrong email or password", "Wrong email or password"],
    ["not_signed_in: no session", "Sign in first."],
    ["list_full: whatever", "Today is full: 7 open tasks. Finish one first."],
    ["today_locked: x", "Today's blocks can't be shortened or removed. The change applies from tomorrow."],
    ["block_running: x", "A block is running. It can't be changed."],
    [
      "slots_full: A schedule holds up to 3 times. Use Quick block for more.",
      "A schedule holds up to 3 times. Use Quick block for more.",
    ],
    ["Command foo not found", "Command foo not found"],
    ["weird:", "weird:"],
    ["", "Something went wrong."],
    [null, "Something went wrong."],
  ])("%s", (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});

describe("panel error texts", () => {
  it.each([
    ["today_locked: no", "Today only gets longer. Shorter times start tomorrow."],
    ["list_full: no", "Today holds 7 open tasks. Finish one to add another."],
    ["slots_full: no", "A schedule holds up to 3 times. Need more? Use Quick block."],
    ["insufficient_balance: no", "Your balance is too low. Top up first."],
    ["block_running: no", "A block is running, so that can't change until it ends."],
    ["lifetime_permanent: no", "Sites blocked forever can only go through a request."],
    ["request_pending: no", "There's already a request for that site."],
    ["offline: no", "Can't reach Tamsel right now. Check your connection and try again."],
    ["not_signed_in: no", "Sign in first to do that."],
    ["invalid: minutes must be 5 to 720", "That didn't look right. Please check it and try again."],
    ["payment_failed: The card was declined. ", "The card was declined."],
    ["no colon", "Something went wrong. Please try again."],
    ["code_only:", "Something went wrong. Please try again."],
    ["constructor: from the server", "from the server"],
  ])("%s", (error, text) => {
    expect(panelErrorText(error)).toBe(text);
  });
});
