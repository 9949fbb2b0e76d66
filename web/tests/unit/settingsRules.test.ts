// Pure rules of the settings, account, balance and guide screens, as tables.
import { describe, expect, it } from "vitest";
import { answerFor, GUIDE, normalizeQuestion, scoreEntry } from "../../src/panel/screens/guide";
import {
  accountFormValid,
  entryAmount,
  entryText,
  entryWhen,
  hourText,
  permissionsValue,
  wholeHour,
  withChime,
  withNudges,
} from "../../src/panel/screens/settingsRules";
import { sampleSnapshot } from "../../src/shared";

describe("chime hours", () => {
  it.each([
    ["00:00", "12 AM", "00:00"],
    ["08:00", "8 AM", "08:00"],
    ["08:30", "8:30 AM", "08:00"],
    ["12:00", "12 PM", "12:00"],
    ["20:00", "8 PM", "20:00"],
    ["23:59", "11:59 PM", "23:00"],
  ])("%s shows as %s in the row and selects %s in its list", (stored, text, hour) => {
    expect(hourText(stored)).toBe(text);
    expect(wholeHour(stored)).toBe(hour);
  });
});

describe("saving one part of the settings", () => {
  it("keeps every other field and stamps the time", () => {
    const settings = sampleSnapshot().settings;
    const nudged = withNudges(settings, { checkin_min: 20 }, "2026-01-02T03:04:05.000Z");
    expect(nudged.nudges).toEqual({ ...settings.nudges, checkin_min: 20 });
    expect(nudged.chime).toEqual(settings.chime);
    expect(nudged.sites).toEqual(settings.sites);
    expect(nudged.updated_at).toBe("2026-01-02T03:04:05.000Z");
    const chimed = withChime(nudged, { to: "22:00" }, "2026-01-02T03:04:06.000Z");
    expect(chimed.chime).toEqual({ ...settings.chime, to: "22:00" });
    expect(chimed.nudges.checkin_min).toBe(20);
  });
});

describe("the permissions row", () => {
  it.each([
    [null, "Check what Tamsel can do"],
    [{ hosts: true, notifications: true, automation: true }, "All allowed"],
    [{ hosts: false, notifications: true, automation: false }, "2 to allow"],
    [{ hosts: true, notifications: true, automation: false }, "1 to allow"],
  ])("%j reads %s", (permissions, text) => {
    expect(permissionsValue(permissions)).toBe(text);
  });
});

describe("balance history entries", () => {
  const entry = (kind: string, note = "", amount_cents = 500) => ({
    id: "e",
    kind,
    amount_cents,
    note,
    created_at: "2026-03-10T14:05:00Z",
  });
  it.each([
    [entry("TOPUP"), "Topped up"],
    [entry("END_EARLY"), "Ended a block early"],
    [entry("REFUND"), "Refund"],
    [entry("ADJUST"), "Adjustment"],
    [entry("GIFT"), "GIFT"],
    [entry("TOPUP", "Birthday"), "Birthday"],
  ])("%j says %s", (e, text) => {
    expect(entryText(e)).toBe(text);
  });

  // New York: 14:05 UTC on Tuesday 10 March 2026 is 10:05 AM local.
  it.each([
    ["2026-03-10T23:00:00Z", "Today, 10:05 AM"],
    ["2026-03-11T15:00:00Z", "Yesterday, 10:05 AM"],
    ["2026-03-13T15:00:00Z", "Tue, 10:05 AM"],
    // Past local midnight: 04:30 UTC on the 11th is still the 10th in New York.
    ["2026-03-11T03:30:00Z", "Today, 10:05 AM"],
  ])("seen at %s it was %s", (now, text) => {
    expect(entryWhen("2026-03-10T14:05:00Z", Date.parse(now))).toBe(text);
  });

  it.each([
    [1250, "+$12.50"],
    [-100, "-$1"],
    [0, "$0"],
  ])("%i cents show as %s", (cents, text) => {
    expect(entryAmount(cents)).toBe(text);
  });
});

describe("the account form", () => {
  it.each([
    ["signin", "", " ada@example.com ", "12345678", true],
    ["signin", "", "ada@example.com", "1234567", false],
    ["signin", "", "ada@example", "12345678", false],
    ["signin", "", "ada example.com", "12345678", false],
    ["create", "", "ada@example.com", "12345678", false],
    ["create", "  ", "ada@example.com", "12345678", false],
    ["create", "Ada", "ada@example.com", "12345678", true],
    ["create", "Ada", "ada@example.com", "        ", true],
  ] as const)("%s with name %j, email %j and password %j: %s", (mode, name, email, password, valid) => {
    expect(accountFormValid(mode, name, email, password)).toBe(valid);
  });
});

describe("the guide", () => {
  const question = (q: string) => answerFor(q)?.question ?? null;

  it.each([
    ["How can I END this, early?!", "How do I end a block early?"],
    ["end...EARLY", "How do I end a block early?"],
    ["make my phone sync", "How do I sign in or sync?"],
    ["I keep opening instagram.com", "How do I block social media?"],
    ["what's blocked?", "Which sites get blocked?"],
    // "block" counts inside "blocked", and "right now" has a blank: Block now wins.
    ["what's blocked right now", "How do I block social media?"],
    ["nudges are annoying", "How do I change my nudges?"],
    ["how do i block youtube on weekends?", "How do I block YouTube on weekends?"],
    ["xyz qwerty", null],
    ["", null],
  ])("%j is answered by %j", (text, expected) => {
    expect(question(text)).toBe(expected);
  });

  it("normalises case, punctuation and blanks", () => {
    expect(normalizeQuestion("  Stop   THE block!! (now) ")).toBe(" stop the block now ");
    expect(normalizeQuestion("today's to-do 3.5")).toBe(" today's to-do 3.5 ");
  });

  it("scores keys with a blank twice, long keys anywhere, and the exact question", () => {
    const endEarly = GUIDE[2];
    expect(scoreEntry(endEarly, "end early")).toBe(1 + 1 + 2);
    // "unblock" is longer than 4 characters, so it counts inside a word too.
    expect(scoreEntry(endEarly, "unblocking")).toBe(1);
    // "end" is short: only a whole word counts.
    expect(scoreEntry(endEarly, "weekend")).toBe(0);
    expect(scoreEntry(endEarly, " how do i END a block early? ")).toBe(10 + 1 + 1);
  });

  it("gives a tie to the earlier entry", () => {
    // "sound" (chime) and "call" (presenting) score one each.
    expect(scoreEntry(GUIDE[9], "sound call")).toBe(1);
    expect(scoreEntry(GUIDE[10], "sound call")).toBe(1);
    expect(question("sound call")).toBe("How do I turn on the hourly chime?");
  });
});
