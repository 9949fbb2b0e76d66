// Pure rules of the list screens, as tables.
import { describe, expect, it } from "vitest";
import {
  adultEnterTarget,
  adultListing,
  adultQuery,
  alarmLine,
  alarmTime,
  siteAvatar,
  sortedAlarms,
} from "../../src/panel/screens/listRules";
import type { Alarm, UnblockRequest } from "../../src/shared";

function request(kind: string, domain: string): UnblockRequest {
  return {
    id: `${kind}-${domain}`,
    kind,
    domain,
    reason: "work",
    created_at: "2026-03-02T10:00:00.000Z",
    opens_at: "2026-03-05T10:00:00.000Z",
    cancelled_at: null,
    declined_at: null,
    updated_at: "2026-03-02T10:00:00.000Z",
  };
}

function alarm(time: string, over: Partial<Alarm> = {}): Alarm {
  return { id: time, label: "", time, days: [], sound: "Glass", block_minutes: null, enabled: true, updated_at: "", ...over };
}

describe("site avatars", () => {
  // Colour index: (code of the domain's first character + the domain's length) mod 8.
  it.each([
    ["YouTube", "youtube.com", "Y", "#E62117"],
    ["amazon", "amazon.com", "A", "#FF4500"],
    ["X", "x.com", "X", "#16A34A"],
    ["hn", "news.ycombinator.com", "H", "#3B5998"],
  ])("%s on %s", (name, domain, letter, colour) => {
    expect(siteAvatar(name, domain)).toEqual({ letter, colour });
  });
});

describe("the adult search key", () => {
  it.each([
    ["  HTTPS://www.Example.COM/some/Path?q=1 ", "example.com"],
    ["http://www.site.org", "site.org"],
    ["www.www.twice.com", "www.twice.com"],
    ["ftp://other.com", "ftp:"],
    ["   ", ""],
    ["https://", ""],
    ["porn", "porn"],
  ])("%j → %j", (text, key) => expect(adultQuery(text)).toBe(key));
});

describe("what the adult screen lists", () => {
  const results = ["aporn.com", "porn.com", "pornhub.xyz"];
  it.each([
    ["nothing without a query", "", results, [], { rows: [], ask: null, noMatch: false }],
    ["results that contain the query", "porn", results, [], { rows: results, ask: null, noMatch: false }],
    ["not those already requested", "porn", results, [request("adult", "porn.com")], {
      rows: ["aporn.com", "pornhub.xyz"],
      ask: null,
      noMatch: false,
    }],
    ["own requests do not hide results", "porn", results, [request("own", "porn.com")], {
      rows: results,
      ask: null,
      noMatch: false,
    }],
    ["an older answer is narrowed to the query", "pornh", results, [], { rows: ["pornhub.xyz"], ask: null, noMatch: false }],
    ["a full domain nobody listed is offered", "fine-site.co.uk", [], [], { rows: [], ask: "fine-site.co.uk", noMatch: false }],
    ["not when it has a request", "porn.com", ["porn.com"], [request("adult", "porn.com")], {
      rows: [],
      ask: null,
      noMatch: true,
    }],
    ["a part of a name is no domain", "fine", [], [], { rows: [], ask: null, noMatch: true }],
    ["a one-letter ending is no domain", "site.c", [], [], { rows: [], ask: null, noMatch: true }],
  ])("%s", (_name, query, found, requests, expected) => {
    expect(adultListing(query, found, requests)).toEqual(expected);
  });

  it.each([
    [{ rows: [], ask: "a.com", noMatch: false }, "a.com"],
    [{ rows: ["b.com"], ask: null, noMatch: false }, "b.com"],
    [{ rows: ["b.com", "c.com"], ask: null, noMatch: false }, null],
    [{ rows: [], ask: null, noMatch: true }, null],
  ])("Enter on %j opens %j", (listing, target) => expect(adultEnterTarget(listing)).toBe(target));
});

describe("alarms", () => {
  it.each([
    [12, 0, "AM", "00:00"],
    [12, 0, "PM", "12:00"],
    [7, 5, "AM", "07:05"],
    [11, 55, "PM", "23:55"],
    [1, 30, "PM", "13:30"],
  ] as const)("%d:%d %s is %s", (hour, minute, half, time) => expect(alarmTime(hour, minute, half)).toBe(time));

  it.each([
    ["label and days", alarm("07:00", { label: "Wake up", days: [0, 1, 2, 3, 4] }), "Wake up · Weekdays"],
    ["no label, no days", alarm("07:00"), "Alarm · Once"],
    ["a block", alarm("07:00", { days: [5, 6], block_minutes: 60 }), "Alarm · Weekends · blocks 60 min"],
    ["some days", alarm("07:00", { label: "Gym", days: [0, 2], block_minutes: 30 }), "Gym · Mon, Wed · blocks 30 min"],
  ])("row line: %s", (_name, a, line) => expect(alarmLine(a)).toBe(line));

  it("sorts by the time text", () => {
    const order = sortedAlarms([alarm("21:00"), alarm("06:30"), alarm("12:00"), alarm("06:05")]).map((a) => a.time);
    expect(order).toEqual(["06:05", "06:30", "12:00", "21:00"]);
  });
});
