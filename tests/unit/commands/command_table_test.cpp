// The one table of page commands.

#include "commands/command_table.hpp"

#include <set>

#include "support/testing.hpp"

namespace tamsel::commands {
namespace {

TEST(CommandTable, HasEveryCommandOnceInItsOrder)
{
    auto rows = command_table();
    ASSERT_EQ(rows.size(), 45u);
    EXPECT_EQ(rows.front().name, "get_state");
    EXPECT_EQ(rows[13].name, "start_quick_block");
    EXPECT_EQ(rows.back().name, "dev_trigger_nudge");
    std::set<std::string_view> names;
    std::set<std::string_view> inline_names;
    for (const auto& row : rows) {
        names.insert(row.name);
        if (row.runs == Runs::Inline) inline_names.insert(row.name);
    }
    EXPECT_EQ(names.size(), rows.size());
    EXPECT_EQ(inline_names,
              (std::set<std::string_view>{"show_panel", "hide_panel", "finish_onboarding_window",
                                          "nudge_action", "quit_app", "dev_trigger_nudge"}));
}

TEST(CommandTable, BuiltCommandsSitInTheirRows)
{
    // The commands this module has built answer from their rows; a row is found by
    // its exact name.
    std::set<std::string_view> built;
    for (const auto& row : command_table())
        if (row.run) built.insert(row.name);
    for (std::string_view name :
         {"get_state", "start_quick_block", "extend_block", "end_block_early"})
        EXPECT_TRUE(built.contains(name)) << name;
    // The window and nudge commands live above this module.
    for (std::string_view name : {"show_panel", "hide_panel", "quit_app", "nudge_action"})
        EXPECT_FALSE(built.contains(name)) << name;
}

}  // namespace
}  // namespace tamsel::commands
