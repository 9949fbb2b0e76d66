/*
 * Takes back what the program put on the machine: it strips the managed sections from the hosts
 * file, collects and deletes the program's sudoers rule files, and folds both results into one
 * outcome that the removal command prints. The hosts rewrite runs first, but its result is judged
 * only after every rule was tried, so a failing hosts file never leaves rules behind. When both
 * fail, the hosts error is the one returned.
 */
#include "program_removal.hpp"

#include <cstdio>
#include <system_error>

#include "base/error.hpp"
#include "base/file_read.hpp"
#include "engine/hosts_removal.hpp"
#include "platform/linux/sudoers_rule.hpp"

namespace tamsel {

Result<RemovalOutcome> remove_program_traces(const RemovalPaths& paths)
{
    RemovalOutcome outcome;
    // The result is held rather than checked, so the rule deletion below still runs when the
    // rewrite fails.
    auto sections = engine::remove_sections_from_hosts_file(paths.hosts_file);
    // The rules are named first, then deleted, each even when another could not be.
    std::error_code removal_error;
    std::filesystem::path failed_rule;
    std::vector<std::filesystem::path> rules;
    // The iterator reports errors through removal_error, and the loop stops at the first one;
    // rules found before it are still deleted.
    for (std::filesystem::directory_iterator entry(paths.rule_dir, removal_error);
         !removal_error && entry != std::filesystem::directory_iterator();
         entry.increment(removal_error)) {
        if (platform::linux_desktop::is_program_rule_file(entry->path().filename().string()))
            rules.push_back(entry->path());
    }
    // A missing rule directory means no rules were installed, so it is not a failure.
    if (removal_error == std::errc::no_such_file_or_directory) removal_error.clear();
    if (removal_error) failed_rule = paths.rule_dir;
    for (const auto& rule : rules) {
        std::error_code error;
        if (std::filesystem::remove(rule, error)) outcome.rules_removed.push_back(rule);
        // Only the first error and its path are kept, and deletion goes on for the rest; a rule
        // already gone gives false without an error and is simply not listed.
        if (error && !removal_error) {
            removal_error = error;
            failed_rule = rule;
        }
    }
    if (!sections && sections.error().code != FILE_NOT_FOUND) return fail(sections.error());
    if (removal_error) return fail(error_from_errno(failed_rule.string(), removal_error.value()));
    // Any error still here can only be FILE_NOT_FOUND, which leaves sections_removed false.
    outcome.sections_removed = sections.value_or(false);
    return outcome;
}

int run_removal_command(const RemovalPaths& paths)
{
    auto outcome = remove_program_traces(paths);
    if (!outcome) {
        std::fprintf(stderr, "tamsel: %s\n", outcome.error().text().c_str());
        return 1;
    }
    std::printf("tamsel: %s %s\n",
                outcome->sections_removed ? "took its sections out of" : "found no sections in",
                paths.hosts_file.c_str());
    for (const auto& rule : outcome->rules_removed)
        std::printf("tamsel: removed %s\n", rule.c_str());
    return 0;
}

}  // namespace tamsel
