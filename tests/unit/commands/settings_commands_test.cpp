// Replacing the settings: each check with its text, and the cleaning of the sites.

#include "commands/settings_commands.hpp"

#include <fmt/format.h>

#include "unit/commands/command_fixture.hpp"

namespace tamsel::commands {
namespace {

// The settings a page sends, with one part replaced by `patch` (a JSON member list).
std::string settings_arg(std::string_view patch)
{
    // For patch `"block_warning_min":121` this gives
    // {"settings":{"sites":[],"block_warning_min":121}}. An empty patch adds no comma and gives
    // {"settings":{"sites":[]}}. Doubled braces are fmt's escape for literal ones.
    return fmt::format(R"({{"settings":{{"sites":[]{}{}}}}})", patch.empty() ? "" : ",", patch);
}

// The pinned clock is why an updated_at stamp later starts with 2026-03-02T10:00.
class SettingsCommands : public CommandFixture {
protected:
    void SetUp() override { pin_now("2026-03-02T10:00:00.000Z"); }
};

TEST_F(SettingsCommands, EachCheckWithItsText)
{
    // Every nudges field but checkin_min, so with_checkin yields a complete object that differs
    // only in that field. Leaving a field out is a parse error instead (see the nudges call
    // below).
    const std::string nudges =
        R"("enabled":true,"drift_enabled":false,"drift_grace_sec":60,"read_with_me":false,)"
        R"("read_label":"Read with me","pause_when_sharing":true)";
    auto with_checkin = [&](int minutes) {
        return fmt::format(R"("nudges":{{{},"checkin_min":{}}})", nudges, minutes);
    };
    auto with_chime = [](std::string_view from, std::string_view to) {
        return fmt::format(R"("chime":{{"enabled":true,"from":"{}","to":"{}","sound":"Glass"}})",
                           from, to);
    };
    struct Case {
        std::string patch;
        const char* error;
    } cases[] = {
        {with_checkin(25), "invalid: Check-ins run every 10, 15, 20 or 30 minutes."},
        {with_checkin(0), "invalid: Check-ins run every 10, 15, 20 or 30 minutes."},
        {with_chime("08:00", "24:00"), "invalid: Chime hours must look like 08:00."},
        {with_chime("8", "20:00"), "invalid: Chime hours must look like 08:00."},
        {R"("end_early_wait_min":15)", "invalid: The wait is 5, 10 or 20 minutes."},
        {R"("block_warning_min":121)", "invalid: Warn at most 2 hours before a block."},
        // The group is checked before any domain is cleaned away.
        {R"("sites":[{"domain":"nodot","name":"","group":"games","on":true}])",
         "invalid: Sites go in Social media, News or Shopping."},
        // The first failing check wins.
        {with_checkin(25) + R"(,"end_early_wait_min":15)",
         "invalid: Check-ins run every 10, 15, 20 or 30 minutes."},
    };
    // A copy taken before the refusals, compared after the loop, so no refused call may have
    // changed the data.
    auto before = data();
    for (const auto& c : cases) {
        // The patch sits after an empty site list, so each case changes exactly one setting.
        std::string args = settings_arg(c.patch);
        // Replace the empty site list when the patch brings its own.
        if (c.patch.starts_with(R"("sites")"))
            args = fmt::format(R"({{"settings":{{{}}}}})", c.patch);
        // The failing arguments go into the message so a broken case can be told apart.
        EXPECT_EQ(error_of("update_settings", args), c.error) << args;
    }
    // A nudges object with fields missing fails while the arguments are parsed, which gives a
    // different prefix from the "invalid:" checks.
    EXPECT_EQ(error_of("update_settings", R"({"settings":{"nudges":{"enabled":true}}})"),
              "invalid args `settings` for command `update_settings`: missing field "
              "`checkin_min` (at nudges)");
    EXPECT_EQ(data(), before);
    EXPECT_FALSE(saved());

    // The edges that pass.
    ASSERT_OK(call("update_settings",
                   settings_arg(with_chime("8:00", "23:59") + R"(,"block_warning_min":120,)" +
                                R"("end_early_wait_min":20,)" + with_checkin(30))));
    // "8:00" is accepted and kept as typed, with no padding, and "23:59" is the last accepted end
    // where "24:00" is refused. Likewise 120 passes where 121 fails, 20 is a valid wait and 30 a
    // valid check-in.
    EXPECT_EQ(data().settings.chime.from, "8:00");
    EXPECT_EQ(data().settings.block_warning_min, 120u);
    EXPECT_EQ(data().settings.nudges.checkin_min, 30u);
}

TEST_F(SettingsCommands, SitesAreCleanedAndTheChangeQueued)
{
    // The first entry becomes example.com with a name made from the domain. The second example.com
    // is dropped, so the first keeps on=false. "single" (no dot) and "ex_ample.com" are dropped. "
    // My shop " is not blank and stays untrimmed, while " " gets a name made from news.example.
    ASSERT_OK(call("update_settings", R"({"settings":{"sites":[
        {"domain":"https://www.Example.com/x","name":"","group":"news","on":false},
        {"domain":"example.com","name":"Second","group":"social","on":true},
        {"domain":"single","name":"Dropped","group":"news","on":true},
        {"domain":"ex_ample.com","name":"Dropped","group":"news","on":true},
        {"domain":"shop.example","name":"  My shop ","group":"shopping","on":true},
        {"domain":"news.example","name":" ","group":"news","on":true}],
        "task_apps":{"writing":["Editor","docs.example"]},"updated_at":"old"}})"));
    auto settings = data().settings;
    EXPECT_EQ(settings.sites, (std::vector<state::BlockedSite>{
                                  {"example.com", "Example", "news", false},
                                  {"shop.example", "  My shop ", "shopping", true},
                                  {"news.example", "News", "news", true},
                              }));
    EXPECT_EQ(settings.task_apps.at("writing"),
              (std::vector<std::string>{"Editor", "docs.example"}));
    // The "old" stamp sent in is replaced by one from the pinned clock.
    EXPECT_EQ(settings.updated_at.substr(0, 16), "2026-03-02T10:00");
    EXPECT_EQ(settings.nudges, state::NudgeSettings{});  // missing parts take the defaults
    // One queued change whose kind and id are both "settings", carrying the serialised settings
    // and the same stamp.
    ASSERT_EQ(data().pending.size(), 1u);
    EXPECT_EQ(data().pending[0].kind, "settings");
    EXPECT_EQ(data().pending[0].id, "settings");
    EXPECT_EQ(data().pending[0].data, state::settings_to_value(settings));
    EXPECT_EQ(data().pending[0].updated_at, settings.updated_at);
}

}  // namespace
}  // namespace tamsel::commands
