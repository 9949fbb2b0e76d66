#pragma once

// The corrected clock and the written forms of instants and dates.
//
// Every rule of the program reads time through clock_now(): the system's UTC time
// plus a correction in milliseconds learned from the account server. Rules take
// the instant as an argument; only the transaction, the engine and a few named
// places read the clock.
//
// The system's time comes from the process's clock port, installed once by the
// executable before any thread starts (the simulated desktop's can be moved on);
// with none installed, from the system's own clocks.

#include <date/date.h>
#include <date/tz.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel::platform {
class Clock;
}

namespace tamsel::state {

using Instant = std::chrono::sys_time<std::chrono::milliseconds>;
using Day = date::year_month_day;

// A difference between server and system time at most this large counts as none.
inline constexpr int64_t CLOCK_CORRECTION_THRESHOLD_MS = 120000;

// The process-wide correction in milliseconds. Read with acquire order by every
// thread, written with release order by the sync, the time check and the engine.
extern std::atomic<int64_t> CLOCK_CORRECTION_MS;

// The corrected clock stays within these instants, a year inside the range that
// RFC 3339 texts hold (0000..9999), so that every instant derived from it (a
// block's end, a request's opening, a week of schedule windows) can be written
// and read back.
extern const Instant EARLIEST_CORRECTED;
extern const Instant LATEST_CORRECTED;

int64_t clock_correction_ms();
// Stores a correction (from the state file, the server or the jump check),
// bounded so that the system's time plus it stays within EARLIEST_CORRECTED ..
// LATEST_CORRECTED: a damaged value saturates instead of overflowing. Answers the
// value stored.
int64_t store_clock_correction(int64_t ms);
// `ms` bounded as above against `system_time`.
int64_t bounded_correction(int64_t ms, Instant system_time);

// Makes `clock` the source of system_now() and monotonic_now(); null: the system's
// own clocks. Requires: no other thread reads the clock meanwhile, and `clock`
// outlives every reading.
void install_clock(platform::Clock* clock);

// The system's own UTC time, without the correction.
Instant system_now();
// The monotonic clock of the installed port, which the sync timers are read on.
std::chrono::steady_clock::time_point monotonic_now();
// The corrected current instant.
Instant clock_now();
// clock_now() as "2026-03-01T08:30:00.250Z": UTC, exactly three fraction digits, Z.
std::string now_rfc3339();
std::string to_rfc3339(Instant instant);
// Any RFC 3339 text (any offset, any number of fraction digits) as a UTC instant;
// nothing for text that is not RFC 3339.
std::optional<Instant> parse_instant(std::string_view text);

// The zone of local dates and times: TZ when set and known, else the system's zone.
// The tz library's own current_zone() ignores TZ, so everything local goes through here.
const date::time_zone* local_zone();

std::string format_day(Day day);
// Appends the same text as format_day to `out`.
void append_day(std::string& out, Day day);
// The local calendar date of an instant.
Day local_day(Instant instant);
// The local wall-clock time of an instant, to the millisecond.
date::local_time<std::chrono::milliseconds> to_local(Instant instant);
// "%Y-%m-%d" after trimming white space; nothing for anything else.
std::optional<Day> parse_day(std::string_view text);
// A copy of the text when present, else now_rfc3339().
std::string stamp_or_now(const std::optional<std::string>& text);

}  // namespace tamsel::state
