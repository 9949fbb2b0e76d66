/*
 * Runs run_removal_command against a hosts file and a rule directory built fresh in a temporary
 * directory for each case, then checks what is left. The hosts file must lose only the marked
 * sections, byte for byte. Exactly the rule files in ours must go, and the look-alike names in
 * others must stay. A hosts path that is a directory makes the status 1, and the rules are still
 * removed.
 */
#include "program_removal.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/hosts_markers.hpp"
#include "support/testing.hpp"

namespace tamsel {
namespace {

namespace fs = std::filesystem;

const std::string USER_LINES = "127.0.0.1\tlocalhost\r\n# mine \n10.0.0.2 nas";
// Each section, with its markers, lines and line ends, sits between user lines; taking them all
// out must leave exactly USER_LINES, with the CRLF and the trailing blank kept.
const std::string WITH_SECTIONS =
    "127.0.0.1\tlocalhost\r\n" + std::string(engine::PERMANENT_START) + "\n0.0.0.0 a.example\n" +
    std::string(engine::PERMANENT_END) +
    "\n# mine \n# === Tamsel Scheduled Block [q] -- Active Until U ===\n0.0.0.0 b.example\n"
    "# === End Tamsel Scheduled Block [q] ===\n10.0.0.2 nas";

TEST(ProgramRemoval, TakesBackTheSectionsAndTheRuleAndNothingElse)
{
    struct Case {
        const char* name;
        std::optional<std::string> hosts;  // none: no hosts file
        bool hosts_is_directory;           // a hosts file that cannot be read
        bool rule;
        int status;
        std::optional<std::string> hosts_after;
    };
    const Case cases[] = {
        {"sections and rule", WITH_SECTIONS, false, true, 0, USER_LINES},
        {"nothing of ours", USER_LINES, false, false, 0, USER_LINES},
        {"no hosts file, a rule", std::nullopt, false, true, 0, std::nullopt},
        {"unreadable hosts, the rule still goes", std::nullopt, true, true, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const RemovalPaths paths{dir.path() / "hosts", dir.path() / "sudoers.d"};
        fs::create_directory(paths.rule_dir);
        // Each user's rule and the single file of an earlier version go; rules
        // of others, and names that only look alike, stay.
        const std::vector<std::string> ours = {"tamsel", "tamsel-1000", "tamsel-65534"};
        // These differ from the names in ours only by a suffix, or by no number at all, and must
        // survive removal.
        const std::vector<std::string> others = {"other", "tamsel-old", "tamsel-1000~"};
        for (const auto& name : others)
            testing::write_file(paths.rule_dir / name, "someone ALL=(root) /bin/true\n");
        if (c.hosts) testing::write_file(paths.hosts_file, *c.hosts);
        // A directory at the hosts path cannot be read as a file, which is how the failing case is
        // made.
        if (c.hosts_is_directory) fs::create_directory(paths.hosts_file);
        if (c.rule)
            for (const auto& name : ours)
                testing::write_file(paths.rule_dir / name, "me ALL=(root) NOPASSWD: /bin/true\n");

        EXPECT_EQ(run_removal_command(paths), c.status);

        for (const auto& name : ours) EXPECT_FALSE(fs::exists(paths.rule_dir / name)) << name;
        for (const auto& name : others) EXPECT_TRUE(fs::exists(paths.rule_dir / name)) << name;
        // Without an expected text, the hosts file must still be absent afterwards, so removal
        // never creates one; the directory case is skipped here because the directory is still
        // there.
        if (c.hosts_after) {
            EXPECT_EQ(testing::read_file(paths.hosts_file), *c.hosts_after);
        } else if (!c.hosts_is_directory) {
            EXPECT_FALSE(fs::exists(paths.hosts_file));
        }
    }
}

}  // namespace
}  // namespace tamsel
