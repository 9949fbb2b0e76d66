#pragma once

// Walking the marker lines of the hosts file: the lines the program owns sit
// between marker lines; every other line belongs to the user and the system and
// is kept as it is (each kept line ending with a line feed).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text_pieces.hpp"

namespace tamsel::engine {

inline constexpr std::string_view PERMANENT_START =
    "# === Tamsel Permanent Block -- DO NOT EDIT ===";
inline constexpr std::string_view PERMANENT_END = "# === End Tamsel Permanent Block ===";
inline constexpr std::string_view TIMED_START_PREFIX = "# === Tamsel Scheduled Block";
inline constexpr std::string_view TIMED_END_PREFIX = "# === End Tamsel Scheduled Block";

// The user whose program owns a section, named by a tag at the end of its marker
// lines: " [uid 1000]". Every user who runs the program on the machine keeps
// sections of their own in the one hosts file; each program rewrites only its
// own and keeps the others' as they are. A section without the tag (a file of
// an older version) is anyone's: the next program to write takes it out.
// No owner: every section is the writer's (the single-user simulation, and the
// removal of all sections).
using SectionOwner = std::optional<uint32_t>;

// " [uid N]", or nothing for no owner.
std::string owner_tag(SectionOwner owner);

// The owner a marker line's tag names; none when it has no valid tag.
SectionOwner marker_owner(std::string_view line);

// Whether a line (without its line feed) starts or ends a managed section.
bool is_marker_line(std::string_view line);
// Whether it starts one; whether it ends one.
bool is_section_start(std::string_view line);
bool is_section_end(std::string_view line);

struct SplitHosts {
    std::string outside;
    std::string managed;
};

// Cuts `text` into the lines outside the managed sections and the managed
// lines (markers included), each line ending with a line feed (a CR before a
// feed is dropped). A start marker without an end takes every later line.
// With an owner, sections another owner's tag names are outside lines.
SplitHosts split_managed_sections(std::string_view text, SectionOwner owner = std::nullopt);

// `text` without its managed sections (as split_managed_sections finds them),
// every other byte kept as it was: line ends, a CR before a feed and a last line
// without its feed. Taking the program's lines away must leave the user's file
// as the user wrote it.
std::string remove_managed_sections(std::string_view text);

// Where a walk through the lines of a text that comes in pieces is: outside
// the sections, in one of the writer's own, or in another owner's.
enum class SectionWalk { Outside, Own, Foreign };

// Managed text held in two pieces, the one following the other: the permanent
// section and the timed sections.
struct ManagedText {
    std::string_view permanent;
    std::string_view timed;

    size_t size() const;
};

// Whether the managed lines of a text that comes in pieces cut anywhere (as
// split_managed_sections cuts them) equal an expected text, found without
// copying any line: the worker's re-check reads a large file through a small
// buffer and stops at the first difference.
class ManagedTextMatcher {
public:
    // Requires: `expected`'s text outlives the matcher. Sections of another
    // owner than `owner` are not compared.
    explicit ManagedTextMatcher(ManagedText expected, SectionOwner owner = std::nullopt);

    // Takes the next piece of the text; false once the text is known to differ.
    bool take(std::string_view piece);
    // After the last piece: whether the text's managed lines equal the expected text.
    bool finish();

private:
    bool walk(std::string_view lines);

    ManagedText expected_;
    SectionOwner owner_;
    size_t at_ = 0;  // how much of expected_ the managed lines matched so far
    SectionWalk walk_ = SectionWalk::Outside;
    bool differs_ = false;
    std::string tail_;  // the start of a line whose feed has not come yet
};

// The lines outside the managed sections of a text that comes in pieces cut
// anywhere (split_managed_sections(text).outside), kept without the managed
// lines: a write reads a large file without holding it whole.
class OutsideLines {
public:
    // Sections of another owner than `owner` are outside lines.
    explicit OutsideLines(SectionOwner owner = std::nullopt) : owner_(owner) {}

    // Takes the next piece of the text; always true (a reader's callback).
    bool take(std::string_view piece);
    // After the last piece: the outside lines.
    std::string finish();

private:
    bool walk(std::string_view lines);

    std::string outside_;
    SectionOwner owner_;
    SectionWalk walk_ = SectionWalk::Outside;
    std::string tail_;
};

// The new file text from the outside lines already cut out and the managed
// text, as the pieces it is written in, one after another: the outside lines, a
// line feed when the last of them has none, the permanent section, the timed
// sections. Holds views into its arguments.
struct HostsTextPieces {
    std::array<std::string_view, 4> pieces;

    TextPieces text() const { return pieces; }
};
HostsTextPieces hosts_text_pieces(std::string_view outside, ManagedText managed);

// The same text joined into one.
std::string join_hosts_text(std::string_view outside, ManagedText managed);

}  // namespace tamsel::engine
