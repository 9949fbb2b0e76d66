/*
 * Removes the program's managed sections from the hosts file and deletes its rule file, then
 * reports the outcome as a process exit status with messages on stdout or stderr.
 */
#include "app/program_removal.hpp"

#include <cstdio>
#include <system_error>

#include "base/error.hpp"
#include "base/file_read.hpp"
#include "engine/hosts_removal.hpp"

namespace tamsel::app {

Result<RemovalOutcome> remove_program_traces(const RemovalPaths& paths)
{
    RemovalOutcome outcome;
    auto sections = engine::remove_sections_from_hosts_file(paths.hosts_file);
    std::error_code removal_error;
    // Both removals are attempted before either result is checked, so a failed hosts edit does not
    // keep the rule file. An absent rule file gives false with no error.
    outcome.rule_removed = std::filesystem::remove(paths.rule_file, removal_error);
    // A missing hosts file counts as no sections rather than a failure.
    if (!sections && sections.error().code != FILE_NOT_FOUND) return fail(sections.error());
    if (removal_error)
        return fail(error_from_errno(paths.rule_file.string(), removal_error.value()));
    // value_or(false) covers the missing-file case that was let through above.
    outcome.sections_removed = sections.value_or(false);
    return outcome;
}

int run_removal_command(const RemovalPaths& paths)
{
    auto outcome = remove_program_traces(paths);
    // A failure exits with status 1; success returns 0.
    if (!outcome) {
        std::fprintf(stderr, "tamsel: %s\n", outcome.error().text().c_str());
        return 1;
    }
    std::printf("tamsel: %s %s\n",
                outcome->sections_removed ? "took its sections out of" : "found no sections in",
                paths.hosts_file.c_str());
    if (outcome->rule_removed) std::printf("tamsel: removed %s\n", paths.rule_file.c_str());
    return 0;
}

}  // namespace tamsel::app
