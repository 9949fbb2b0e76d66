#pragma once

// Whole-text forms of the hosts file's pieces, for tests and benchmarks: the
// program itself reads and writes the file in pieces and keeps the permanent
// section rendered, and these state what those pieces must add up to.

#include <string>
#include <string_view>
#include <vector>

#include "engine/hosts_markers.hpp"
#include "engine/hosts_render.hpp"

namespace tamsel::engine {

// The managed text for a plan: the permanent section, then the timed sections.
std::string render_managed_sections(const state::PermanentDomains& permanent,
                                    const std::vector<HostsSection>& sections);

// The managed text of `plan` with the permanent section `renderer` keeps.
std::string render_kept(ManagedRenderer& renderer, const HostsPlan& plan);

// Whether the managed lines of `text` (as split_managed_sections cuts them) equal
// `managed`.
bool managed_text_equals(std::string_view text, std::string_view managed);
bool managed_text_equals(std::string_view text, ManagedText managed);

// The new file text: the lines outside the managed sections of `current`, then
// the rendering of `plan` (or a managed text already made).
std::string assemble_hosts_text(std::string_view current, const HostsPlan& plan);
std::string assemble_hosts_text(std::string_view current, std::string_view managed);
std::string assemble_hosts_text(std::string_view current, ManagedText managed);

}  // namespace tamsel::engine
