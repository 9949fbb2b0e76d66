/*
 * Keeps the process's clock. An installed platform::Clock, when there is one, serves wall time,
 * monotonic time and sleeps; otherwise the standard clocks do. A shared correction in milliseconds
 * is added to wall time, and the result is held within years 1 to 9998. Also formats and parses
 * RFC 3339 instants and dates, and finds the local time zone named by TZ with a cached lookup.
 */
#include "state/corrected_clock.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/padded_number.hpp"
#include "base/text_case.hpp"
#include "platform/clock.hpp"
#include "state/clock_sleep.hpp"

namespace tamsel::state {

// Atomic so that any thread reads a whole value; it is read with acquire in clock_correction_ms.
std::atomic<int64_t> CLOCK_CORRECTION_MS{0};

namespace {

// Null until install_clock is called; while it is null the standard clocks are used.
std::atomic<platform::Clock*> PROCESS_CLOCK{nullptr};

}  // namespace

void install_clock(platform::Clock* clock)
{
    // The release store pairs with the acquire loads, so a reader that sees the pointer also sees
    // the clock's earlier setup.
    PROCESS_CLOCK.store(clock, std::memory_order_release);
}

// 0001-01-01T00:00:00.000Z.
const Instant EARLIEST_CORRECTED{date::sys_days{date::year{1} / 1 / 1}};
// 9998-12-31T23:59:59.999Z, one millisecond before year 9999 begins.
const Instant LATEST_CORRECTED{date::sys_days{date::year{9999} / 1 / 1} -
                               std::chrono::milliseconds{1}};

int64_t clock_correction_ms()
{
    return CLOCK_CORRECTION_MS.load(std::memory_order_acquire);
}

int64_t bounded_correction(int64_t ms, Instant system_time)
{
    // Both bounds are within ±10^15 ms of any real clock, so these never overflow.
    const int64_t system_ms = system_time.time_since_epoch().count();
    // The lowest correction that still lands on EARLIEST_CORRECTED when added to system_ms;
    // highest does the same for the upper bound.
    const int64_t lowest = EARLIEST_CORRECTED.time_since_epoch().count() - system_ms;
    const int64_t highest = LATEST_CORRECTED.time_since_epoch().count() - system_ms;
    return std::clamp(ms, lowest, highest);
}

int64_t store_clock_correction(int64_t ms)
{
    const int64_t bounded = bounded_correction(ms, system_now());
    CLOCK_CORRECTION_MS.store(bounded, std::memory_order_release);
    return bounded;
}

Instant system_now()
{
    if (platform::Clock* clock = PROCESS_CLOCK.load(std::memory_order_acquire))
        return Instant(std::chrono::milliseconds(clock->wall_ms()));
    return std::chrono::time_point_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now());
}

std::chrono::steady_clock::time_point monotonic_now()
{
    if (platform::Clock* clock = PROCESS_CLOCK.load(std::memory_order_acquire))
        return clock->monotonic_now();
    return std::chrono::steady_clock::now();
}

void sleep_until(std::chrono::steady_clock::time_point deadline)
{
    if (platform::Clock* clock = PROCESS_CLOCK.load(std::memory_order_acquire))
        return clock->sleep_until(deadline, std::stop_token());
    std::this_thread::sleep_until(deadline);
}

Instant clock_now()
{
    // The correction was bounded against an earlier reading of the system's time;
    // the clamp holds the sum within the range as that time moves on.
    const Instant corrected = system_now() + std::chrono::milliseconds(clock_correction_ms());
    // Keeps the result within the bounds even when the system clock has moved since the correction
    // was bounded.
    return std::clamp(corrected, EARLIEST_CORRECTED, LATEST_CORRECTED);
}

std::string now_rfc3339()
{
    return to_rfc3339(clock_now());
}

std::string to_rfc3339(Instant instant)
{
    auto day_point = date::floor<date::days>(instant);
    date::year_month_day ymd{day_point};
    date::hh_mm_ss<std::chrono::milliseconds> tod{instant - day_point};
    const int year = static_cast<int>(ymd.year());
    // Years below zero go through fmt instead, which prints the sign.
    if (year >= 0) {
        // Put together by hand: every stamp and every instant a page is shown is one.
        std::string text;
        // "YYYY-MM-DDTHH:MM:SS.mmmZ" is 24 characters; a five-digit year needs one more.
        text.reserve(24 + (year > 9999 ? 1 : 0));
        append_padded(text, static_cast<uint64_t>(year), 4);
        text += '-';
        append_padded(text, static_cast<unsigned>(ymd.month()), 2);
        text += '-';
        append_padded(text, static_cast<unsigned>(ymd.day()), 2);
        text += 'T';
        append_padded(text, static_cast<uint64_t>(tod.hours().count()), 2);
        text += ':';
        append_padded(text, static_cast<uint64_t>(tod.minutes().count()), 2);
        text += ':';
        append_padded(text, static_cast<uint64_t>(tod.seconds().count()), 2);
        text += '.';
        append_padded(text, static_cast<uint64_t>(tod.subseconds().count()), 3);
        text += 'Z';
        return text;
    }
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       tod.hours().count(), tod.minutes().count(), tod.seconds().count(),
                       tod.subseconds().count());
}

namespace {

bool read_digits(std::string_view text, size_t& pos, size_t count, int& out)
{
    // Reads exactly count digits with no sign. On failure, pos and out are left unchanged.
    if (pos + count > text.size()) return false;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    out = value;
    return true;
}

bool expect(std::string_view text, size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

std::optional<Day> read_date(std::string_view text, size_t& pos)
{
    int y = 0, m = 0, d = 0;
    if (!read_digits(text, pos, 4, y) || !expect(text, pos, '-') || !read_digits(text, pos, 2, m) ||
        !expect(text, pos, '-') || !read_digits(text, pos, 2, d))
        return std::nullopt;
    Day day{date::year{y}, date::month{static_cast<unsigned>(m)},
            date::day{static_cast<unsigned>(d)}};
    // Rejects dates that do not exist, such as 2023-02-30 or month 00.
    if (!day.ok()) return std::nullopt;
    return day;
}

}  // namespace

std::optional<Instant> parse_instant(std::string_view text)
{
    size_t pos = 0;
    auto day = read_date(text, pos);
    if (!day) return std::nullopt;
    // The date and time may be joined by 'T', 't' or a space.
    if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' '))
        return std::nullopt;
    ++pos;
    int hh = 0, mm = 0, ss = 0;
    if (!read_digits(text, pos, 2, hh) || !expect(text, pos, ':') ||
        !read_digits(text, pos, 2, mm) || !expect(text, pos, ':') || !read_digits(text, pos, 2, ss))
        return std::nullopt;
    // RFC 3339 allows a leap second; it is read as the last second of its minute.
    if (hh > 23 || mm > 59 || ss > 60) return std::nullopt;
    if (ss == 60) ss = 59;
    int64_t millis = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Only the first three fraction digits are kept: ".12345" gives 123 ms and ".5" gives
            // 500 ms.
            if (digits < 3) millis = millis * 10 + (text[pos] - '0');
            ++digits;
            ++pos;
        }
        // A '.' with no digits after it is rejected.
        if (digits == 0) return std::nullopt;
        for (size_t i = digits; i < 3; ++i) millis *= 10;
    }
    // A zone designator is required; a time without 'Z' or an offset fails.
    if (pos >= text.size()) return std::nullopt;
    int offset_minutes = 0;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!read_digits(text, pos, 2, oh) || !expect(text, pos, ':') ||
            !read_digits(text, pos, 2, om))
            return std::nullopt;
        if (oh > 23 || om > 59) return std::nullopt;
        // For example, "+02:00" gives 120 minutes. Subtracting it turns 10:00 local into 08:00
        // UTC.
        offset_minutes = sign * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    // Any text after the offset makes the whole string invalid.
    if (pos != text.size()) return std::nullopt;
    Instant local = date::sys_days{*day} + std::chrono::hours(hh) + std::chrono::minutes(mm) +
                    std::chrono::seconds(ss) + std::chrono::milliseconds(millis);
    return local - std::chrono::minutes(offset_minutes);
}

const date::time_zone* local_zone()
{
    static std::mutex mutex;
    static std::string cached_name;
    static const date::time_zone* cached_zone = nullptr;

    // TZ is read on each call, so a change takes effect at the next call. A leading ':' is dropped
    // before the lookup.
    const char* tz = std::getenv("TZ");
    std::string name = tz ? tz : "";
    if (!name.empty() && name.front() == ':') name.erase(0, 1);

    std::lock_guard lock(mutex);
    // The cached zone is reused only while TZ still holds the same name; the cache is read and
    // written under the mutex.
    if (cached_zone && name == cached_name) return cached_zone;
    const date::time_zone* zone = nullptr;
    if (!name.empty()) {
        try {
            zone = date::locate_zone(name);
        } catch (const std::exception&) {
            zone = nullptr;  // not a zone name (a POSIX rule string, say): use the system's
        }
    }
    if (!zone) {
        try {
            zone = date::current_zone();
        } catch (const std::exception&) {
            // When the system zone cannot be found either, UTC is used.
            zone = date::locate_zone("UTC");
        }
    }
    cached_name = name;
    cached_zone = zone;
    return zone;
}

void append_day(std::string& out, Day day)
{
    const int year = static_cast<int>(day.year());
    // Negative years go through fmt, which prints the sign.
    if (year < 0) {
        out += fmt::format("{:04}-{:02}-{:02}", year, static_cast<unsigned>(day.month()),
                           static_cast<unsigned>(day.day()));
        return;
    }
    append_padded(out, static_cast<uint64_t>(year), 4);
    out += '-';
    append_padded(out, static_cast<unsigned>(day.month()), 2);
    out += '-';
    append_padded(out, static_cast<unsigned>(day.day()), 2);
}

std::string format_day(Day day)
{
    std::string text;
    append_day(text, day);
    return text;
}

date::local_time<std::chrono::milliseconds> to_local(Instant instant)
{
    return local_zone()->to_local(instant);
}

Day local_day(Instant instant)
{
    // The floor of the local time gives the local date. For example, 23:30 UTC in a +02:00 zone
    // falls on the next day.
    return Day{date::floor<date::days>(to_local(instant))};
}

std::optional<Day> parse_day(std::string_view text)
{
    // Surrounding whitespace is allowed, but nothing may follow the date.
    text = trim_ascii_space(text);
    size_t pos = 0;
    auto day = read_date(text, pos);
    if (!day || pos != text.size()) return std::nullopt;
    return day;
}

std::string stamp_or_now(const std::optional<std::string>& text)
{
    // With no stamp given, the current corrected time is used.
    return text ? *text : now_rfc3339();
}

}  // namespace tamsel::state
