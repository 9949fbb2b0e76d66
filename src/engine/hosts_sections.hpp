#pragma once

// The text of the managed sections of the hosts file: the lines the program
// owns sit between marker lines; every other line belongs to the user and the
// system and is kept as it is (each kept line ending with a line feed).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hosts_plan.hpp"

namespace tamsel::engine {

inline constexpr std::string_view PERMANENT_START =
    "# === Tamsel Permanent Block -- DO NOT EDIT ===";
inline constexpr std::string_view PERMANENT_END = "# === End Tamsel Permanent Block ===";
inline constexpr std::string_view TIMED_START_PREFIX = "# === Tamsel Scheduled Block";
inline constexpr std::string_view TIMED_END_PREFIX = "# === End Tamsel Scheduled Block";

struct SplitHosts {
    std::string outside;
    std::string managed;
};

// Cuts `text` into the lines outside the managed sections and the managed
// lines (markers included), each line ending with a line feed (a CR before a
// feed is dropped). A start marker without an end takes every later line.
SplitHosts split_managed_sections(std::string_view text);

// Managed text held in two pieces, the one following the other: the permanent
// section and the timed sections.
struct ManagedText {
    std::string_view permanent;
    std::string_view timed;

    size_t size() const;
};

// Whether the managed text of `text` (as split_managed_sections cuts it) equals
// `managed`, found without copying any line: the worker's re-check of a large
// file costs one search over it and one comparison.
bool managed_text_equals(std::string_view text, std::string_view managed);
bool managed_text_equals(std::string_view text, ManagedText managed);

// managed_text_equals for a text that comes in pieces cut anywhere, so that the
// re-check reads a large file through a small buffer.
class ManagedTextMatcher {
public:
    // Requires: `expected`'s text outlives the matcher.
    explicit ManagedTextMatcher(ManagedText expected);

    // Takes the next piece of the text; false once the text is known to differ.
    bool take(std::string_view piece);
    // After the last piece: whether the text's managed lines equal the expected text.
    bool finish();

private:
    bool walk(std::string_view lines);

    ManagedText expected_;
    size_t at_ = 0;  // how much of expected_ the managed lines matched so far
    bool inside_ = false;
    bool differs_ = false;
    std::string tail_;  // the start of a line whose feed has not come yet
};

// The managed text for a plan: the permanent section when `permanent` is not
// empty, then one timed section per element of `sections`, each holding
// "0.0.0.0 d" and "0.0.0.0 www.d" for its domains d (trimmed, lower-cased).
// A name already written in the same section is not written again, and a
// domain that is not a plain host name (letters, digits, '-' and '.', holding a
// dot, no leading dot, no "..") is skipped: the lists come from the server too,
// and a line feed or '#' in one would write lines of its own into the file.
std::string render_managed_sections(const state::PermanentDomains& permanent,
                                    const std::vector<HostsSection>& sections);
// Its two pieces alone.
std::string render_permanent_section(const state::PermanentDomains& permanent);
std::string render_timed_sections(const std::vector<HostsSection>& sections);

// The lines outside the managed sections of a text that comes in pieces cut
// anywhere (split_managed_sections(text).outside), kept without the managed
// lines: a write reads a large file without holding it whole.
class OutsideLines {
public:
    // Takes the next piece of the text; always true (a reader's callback).
    bool take(std::string_view piece);
    // After the last piece: the outside lines.
    std::string finish();

private:
    bool walk(std::string_view lines);

    std::string outside_;
    bool inside_ = false;
    std::string tail_;
};

// Renders plans, keeping the permanent section's text while the permanent list
// is unchanged: at a million domains the section is tens of megabytes and takes
// the better part of a second to render, and it changes far less often than the
// timed sections.
class ManagedRenderer {
public:
    // The permanent section for `permanent`, rendered again only when it differs
    // from the list of the last call. Valid until the next call.
    const std::string& permanent_section(const state::PermanentDomains& permanent);

    // The whole managed text of `plan`.
    std::string render(const HostsPlan& plan);

private:
    std::optional<state::PermanentDomains> rendered_for_;
    std::string permanent_text_;
};

// The new file text: the lines outside the managed sections of `current`, then
// the rendering of `plan`.
std::string assemble_hosts_text(std::string_view current, const HostsPlan& plan);
// The same with the plan's rendering already made.
std::string assemble_hosts_text(std::string_view current, std::string_view managed);
std::string assemble_hosts_text(std::string_view current, ManagedText managed);
// The new file text from the outside lines already cut out.
std::string join_hosts_text(std::string outside, ManagedText managed);

}  // namespace tamsel::engine
