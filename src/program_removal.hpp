#pragma once

// What removing the program from a machine takes back: the managed sections it
// wrote into the hosts file (every other byte stays as the user wrote it) and
// the sudoers rules it installed (one per user, and the single file of an earlier
// version). The package's removal script runs it through
// `tamsel --remove-sections`, so the sections are found by the same marker rules
// the hosts worker writes them with.

#include <filesystem>
#include <vector>

#include "base/result.hpp"

namespace tamsel {

struct RemovalPaths {
    std::filesystem::path hosts_file;
    // The sudoers rules' directory: the program's rules in it are deleted
    // (platform/linux/sudoers_rule.hpp names them), nothing else.
    std::filesystem::path rule_dir;
};

struct RemovalOutcome {
    bool sections_removed = false;
    std::vector<std::filesystem::path> rules_removed;
};

// Takes the sections out of `hosts_file` and deletes the program's rules. A
// missing hosts file, rule or directory is nothing to take back. The rules go
// even when the hosts file cannot be rewritten; the first failure is the answer.
[[nodiscard]] Result<RemovalOutcome> remove_program_traces(const RemovalPaths& paths);

// The command: removes, says on stdout what went (errors on stderr), and answers
// the exit status (0, or 1 when something could not be taken back).
int run_removal_command(const RemovalPaths& paths);

}  // namespace tamsel
