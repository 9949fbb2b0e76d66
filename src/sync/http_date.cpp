/*
 * Parses the RFC 2822 date of an HTTP Date header into a UTC instant. A small Reader walks the
 * text with a cursor and yields digit runs of bounded length and lower-cased letter words.
 * parse_rfc2822 takes the weekday, day, month, year, time and zone from it in that fixed order and
 * looks names up in the tables. It checks ranges and the calendar only after the whole text has
 * been consumed.
 */
#include "sync/http_date.hpp"

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

namespace tamsel::sync {

namespace {

// Sunday comes first, so an index equals the weekday's C encoding that is checked at the end.
constexpr std::array<std::string_view, 7> DAY_NAMES = {"sun", "mon", "tue", "wed",
                                                       "thu", "fri", "sat"};
constexpr std::array<std::string_view, 12> MONTH_NAMES = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void skip_space()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\n'))
            ++pos_;
    }
    bool at_end() const { return pos_ == text_.size(); }
    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool peek_digit() const
    {
        return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
    }
    size_t pos() const { return pos_; }
    bool take(char c)
    {
        if (!peek(c)) return false;
        ++pos_;
        return true;
    }

    // Between min and max digits.
    std::optional<int> number(size_t min, size_t max)
    {
        // Reads at most max digits. number(2, 4) gives 2003 for "2003"; it gives nothing for "7 "
        // (too few digits) and nothing for "20031" (a fifth digit follows).
        size_t start = pos_;
        int value = 0;
        while (pos_ < text_.size() && pos_ - start < max && text_[pos_] >= '0' &&
               text_[pos_] <= '9')
            value = value * 10 + (text_[pos_++] - '0');
        if (pos_ - start < min) return std::nullopt;
        // More digits than allowed is no number of this field.
        if (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') return std::nullopt;
        return value;
    }

    // A run of ASCII letters, lower-cased.
    std::string word()
    {
        // Stops at the first non-letter; an empty result makes every name lookup below fail.
        std::string out;
        while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_])))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_++])));
        return out;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

template <size_t N>
std::optional<unsigned> index_of(const std::array<std::string_view, N>& names,
                                 std::string_view name)
{
    for (size_t i = 0; i < N; ++i) {
        if (names[i] == name) return static_cast<unsigned>(i);
    }
    return std::nullopt;
}

// Offsets east of UTC in minutes for the named zones.
std::optional<int> named_zone(std::string_view name)
{
    struct Zone {
        std::string_view name;
        int hours;
    };
    // Offsets are in hours east of UTC and are matched against the word already lower-cased by
    // Reader::word.
    static constexpr Zone ZONES[] = {{"ut", 0},   {"gmt", 0},  {"est", -5}, {"edt", -4},
                                     {"cst", -6}, {"cdt", -5}, {"mst", -7}, {"mdt", -6},
                                     {"pst", -8}, {"pdt", -7}};
    for (const auto& z : ZONES) {
        if (z.name == name) return z.hours * 60;
    }
    // Military zones were specified with their signs reversed; their meaning is lost.
    if (name.size() == 1 && name[0] != 'j') return 0;
    return std::nullopt;
}

}  // namespace

std::optional<state::Instant> parse_rfc2822(std::string_view text)
{
    Reader r(text);
    r.skip_space();
    std::optional<unsigned> weekday;
    // A leading digit means the optional day name was left out.
    if (!r.peek_digit()) {
        weekday = index_of(DAY_NAMES, r.word());
        if (!weekday) return std::nullopt;
        r.skip_space();
        if (!r.take(',')) return std::nullopt;
        r.skip_space();
    }
    auto day = r.number(1, 2);
    r.skip_space();
    auto month = index_of(MONTH_NAMES, r.word());
    r.skip_space();
    size_t year_start = r.pos();
    auto year = r.number(2, 4);
    // Counts the digits actually read so that obsolete years can be widened: "03" becomes 2003,
    // "72" becomes 1972 and "103" becomes 2003.
    size_t year_digits = r.pos() - year_start;
    r.skip_space();
    // Day, month and year are all parsed before any is checked. A missing month arrives as an
    // empty word, which index_of rejects.
    if (!day || !month || !year) return std::nullopt;
    // Two- and three-digit years of the obsolete syntax.
    if (year_digits == 2)
        *year += *year < 50 ? 2000 : 1900;
    else if (year_digits == 3)
        *year += 1900;
    auto hour = r.number(2, 2);
    if (!hour || !r.take(':')) return std::nullopt;
    auto minute = r.number(2, 2);
    if (!minute) return std::nullopt;
    int second = 0;
    if (r.take(':')) {
        auto s = r.number(2, 2);
        if (!s) return std::nullopt;
        second = *s;
    }
    r.skip_space();
    int offset_minutes = 0;
    if (r.peek('+') || r.peek('-')) {
        bool negative = r.peek('-');
        r.take(negative ? '-' : '+');
        auto hhmm = r.number(4, 4);
        if (!hhmm || *hhmm % 100 >= 60) return std::nullopt;
        // For "+0530", hhmm is 530: 5 hours and 30 minutes give 330.
        offset_minutes = (*hhmm / 100) * 60 + *hhmm % 100;
        if (negative) offset_minutes = -offset_minutes;
    } else {
        // Without a sign the zone must be a name; a missing zone gives an empty word and fails.
        auto zone = named_zone(r.word());
        if (!zone) return std::nullopt;
        offset_minutes = *zone;
    }
    r.skip_space();
    if (!r.at_end()) return std::nullopt;
    // A second of 60 passes, to allow for a leap second.
    if (*hour > 23 || *minute > 59 || second > 60) return std::nullopt;

    date::year_month_day ymd{date::year{*year}, date::month{*month + 1},
                             date::day{static_cast<unsigned>(*day)}};
    // Rejects dates the calendar lacks, such as 31 Apr, or 29 Feb in a common year.
    if (!ymd.ok()) return std::nullopt;
    date::sys_days days{ymd};
    if (weekday && date::weekday{days}.c_encoding() != *weekday) return std::nullopt;
    // Subtracting the offset turns local time into UTC: 10:52:37 +0200 becomes 08:52:37 UTC.
    return state::Instant{days} + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
           std::chrono::seconds(second) - std::chrono::minutes(offset_minutes);
}

}  // namespace tamsel::sync
