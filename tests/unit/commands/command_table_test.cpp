// The one table of page commands.

#include "commands/command_table.hpp"

#include <regex>
#include <set>
#include <string>

#include "support/testing.hpp"

namespace tamsel::commands {
namespace {

// The pages call the program through one module, by name. A command renamed,
// added or dropped on one side only is a page whose call fails at its first use.
TEST(CommandTable, NamesTheCommandsThePageModuleCalls)
{
    const std::string module = testing::read_file(TAMSEL_PAGE_COMMANDS_MODULE);
    ASSERT_FALSE(module.empty()) << TAMSEL_PAGE_COMMANDS_MODULE;
    std::set<std::string> called;
    const std::regex call(R"re(\binvoke\(\s*"([^"]*)")re");
    for (auto m = std::sregex_iterator(module.begin(), module.end(), call);
         m != std::sregex_iterator(); ++m)
        called.insert((*m)[1].str());

    std::set<std::string> rows;
    for (const auto& row : command_table()) rows.insert(std::string(row.name));
    EXPECT_EQ(called, rows);
}

TEST(CommandTable, HasEveryCommandOnceAndRunsTheWindowCommandsInline)
{
    auto rows = command_table();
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
