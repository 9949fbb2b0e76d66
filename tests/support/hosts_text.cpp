/*
 * Builds whole hosts-file texts in one call from the same streaming pieces the program uses,
 * rendering a plan's sections or feeding a whole text to ManagedTextMatcher or OutsideLines in a
 * single take before finishing. Each string overload wraps its text in a ManagedText with an empty
 * second part and defers to the ManagedText overload.
 */
#include "support/hosts_text.hpp"

namespace tamsel::engine {

std::string render_managed_sections(const state::PermanentDomains& permanent,
                                    const std::vector<HostsSection>& sections)
{
    return render_permanent_section(permanent) + render_timed_sections(sections);
}

std::string render_kept(ManagedRenderer& renderer, const HostsPlan& plan)
{
    // Only the permanent section comes from the renderer; the timed sections are rendered afresh
    // on every call.
    return std::string(renderer.permanent_section(plan.permanent)) +
           render_timed_sections(plan.sections);
}

bool managed_text_equals(std::string_view text, std::string_view managed)
{
    return managed_text_equals(text, ManagedText{managed, {}});
}

bool managed_text_equals(std::string_view text, ManagedText managed)
{
    ManagedTextMatcher matcher(managed);
    // The whole text goes in as one take, so this checks the matcher only against unsplit input.
    matcher.take(text);
    return matcher.finish();
}

std::string assemble_hosts_text(std::string_view current, const HostsPlan& plan)
{
    return assemble_hosts_text(current, render_managed_sections(plan.permanent, plan.sections));
}

std::string assemble_hosts_text(std::string_view current, std::string_view managed)
{
    return assemble_hosts_text(current, ManagedText{managed, {}});
}

std::string assemble_hosts_text(std::string_view current, ManagedText managed)
{
    OutsideLines outside;
    outside.take(current);
    return join_hosts_text(outside.finish(), managed);
}

}  // namespace tamsel::engine
