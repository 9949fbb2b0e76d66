#pragma once

// The text of the managed sections of the hosts file: the lines the program
// owns sit between marker lines; every other line belongs to the user and the
// system and is kept as it is (each kept line ending with a line feed).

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

// Whether the managed text of `text` (as split_managed_sections cuts it) equals
// `managed`, found without copying any line: the worker's re-check of a large
// file costs one pass over it.
bool managed_text_equals(std::string_view text, std::string_view managed);

// The managed text for a plan: the permanent section when `permanent` is not
// empty, then one timed section per element of `sections`, each holding
// "0.0.0.0 d" and "0.0.0.0 www.d" for its domains d (trimmed, lower-cased).
// A name already written in the same section is not written again, and a
// domain that is not a plain host name (letters, digits, '-' and '.', holding a
// dot, no leading dot, no "..") is skipped: the lists come from the server too,
// and a line feed or '#' in one would write lines of its own into the file.
std::string render_managed_sections(const std::vector<std::string>& permanent,
                                    const std::vector<HostsSection>& sections);

// The new file text: the lines outside the managed sections of `current`, then
// the rendering of `plan`.
std::string assemble_hosts_text(std::string_view current, const HostsPlan& plan);
// The same with the plan's rendering already made.
std::string assemble_hosts_text(std::string_view current, std::string_view managed);

}  // namespace tamsel::engine
