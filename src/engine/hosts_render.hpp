#pragma once

// Rendering the managed sections of the hosts file from a plan.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/large_buffer.hpp"
#include "engine/hosts_markers.hpp"
#include "engine/hosts_plan.hpp"

namespace tamsel::engine {

// The permanent section when `permanent` is not empty, and one timed section per
// element of `sections`, each holding "0.0.0.0 d" and "0.0.0.0 www.d" for its
// domains d (trimmed, lower-cased). A name already written in the same section
// is not written again, and a domain that is not a plain host name (letters,
// digits, '-' and '.', holding a dot, no leading dot, no "..") is skipped: the
// lists come from the server too, and a line feed or '#' in one would write
// lines of its own into the file. The managed text of a plan is the one
// followed by the other. With an owner, every marker line ends with its tag.
std::string render_permanent_section(const state::PermanentDomains& permanent,
                                     SectionOwner owner = std::nullopt);
std::string render_timed_sections(const std::vector<HostsSection>& sections,
                                  SectionOwner owner = std::nullopt);

// Keeps the permanent section's text while the permanent list is unchanged: at a
// million domains the section is tens of megabytes, and it changes far less often
// than the timed sections.
class ManagedRenderer {
public:
    // The sections are `owner`'s.
    explicit ManagedRenderer(SectionOwner owner = std::nullopt) : owner_(owner) {}

    // The permanent section for `permanent`, rendered again only when it differs
    // from the list of the last call. Valid until the next call.
    std::string_view permanent_section(const state::PermanentDomains& permanent);

private:
    // Tens of megabytes at a million domains, written as soon as they are made.
    using SectionText = LargeText;

    SectionOwner owner_;
    std::optional<state::PermanentDomains> rendered_for_;
    SectionText permanent_text_;
};

}  // namespace tamsel::engine
