#include "engine/hosts_sections.hpp"

#include "support/testing.hpp"

namespace tamsel::engine {
namespace {

const std::string PERM_START = std::string(PERMANENT_START) + "\n";
const std::string PERM_END = std::string(PERMANENT_END) + "\n";

TEST(HostsSections, SplitsOutsideAndManagedLines)
{
    struct Case {
        const char* name;
        std::string text;
        std::string outside;
        std::string managed;
    } cases[] = {
        {"no markers, CR LF becomes LF", "127.0.0.1 localhost\r\n::1 localhost\r\n",
         "127.0.0.1 localhost\n::1 localhost\n", ""},
        {"final line without feed", "a\nb", "a\nb\n", ""},
        {"CR kept on a final line without feed", "a\r", "a\r\n", ""},
        {"empty text", "", "", ""},
        {"blank lines kept", "a\n\n\nb\n", "a\n\n\nb\n", ""},
        {"permanent start with blanks in front opens a section",
         "x\n  " + PERM_START + "0.0.0.0 d\n" + PERM_END + "y\n", "x\ny\n",
         "  " + PERM_START + "0.0.0.0 d\n" + PERM_END},
        {"timed start with blanks in front stays outside",
         " # === Tamsel Scheduled Block [block] -- Active Until U ===\n0.0.0.0 d\n",
         " # === Tamsel Scheduled Block [block] -- Active Until U ===\n0.0.0.0 d\n", ""},
        {"lone permanent end stays outside", "a\n" + PERM_END, "a\n" + PERM_END, ""},
        {"permanent start without end takes the rest", "a\n" + PERM_START + "0.0.0.0 d\nuser\n",
         "a\n", PERM_START + "0.0.0.0 d\nuser\n"},
        {"user line inside a section is managed",
         PERM_START + "0.0.0.0 d\n10.0.0.1 mine\n" + PERM_END + "after\n", "after\n",
         PERM_START + "0.0.0.0 d\n10.0.0.1 mine\n" + PERM_END},
        {"either end marker closes either section",
         "# === Tamsel Scheduled Block [block] -- Active Until U ===\r\n0.0.0.0 d\r\n" + PERM_END +
             "tail\r\n",
         "tail\n",
         "# === Tamsel Scheduled Block [block] -- Active Until U ===\n0.0.0.0 d\n" + PERM_END},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SplitHosts split = split_managed_sections(c.text);
        EXPECT_EQ(split.outside, c.outside);
        EXPECT_EQ(split.managed, c.managed);
        // The re-check's comparison agrees with the split, and with nothing else.
        EXPECT_TRUE(managed_text_equals(c.text, c.managed));
        EXPECT_FALSE(managed_text_equals(c.text, c.managed + "0.0.0.0 x\n"));
        if (!c.managed.empty()) {
            EXPECT_FALSE(managed_text_equals(c.text, c.managed.substr(0, c.managed.size() - 1)));
            std::string changed = c.managed;
            changed[changed.size() / 2] ^= 1;
            EXPECT_FALSE(managed_text_equals(c.text, changed));
        }
    }
}

TEST(HostsSections, RendersPermanentThenTimedSections)
{
    const std::string rendered = render_managed_sections(
        {"  Example.COM", "www.other.org"},
        {HostsSection{"block", {"example.com", "news.site"}, "2026-01-05T17:00:00.000Z"},
         HostsSection{"block", {}, "2026-01-06T17:00:00.000Z"}});
    EXPECT_EQ(rendered,
              "# === Tamsel Permanent Block -- DO NOT EDIT ===\n"
              "0.0.0.0 example.com\n"
              "0.0.0.0 www.example.com\n"
              "0.0.0.0 www.other.org\n"
              "# === End Tamsel Permanent Block ===\n"
              "# === Tamsel Scheduled Block [block] -- Active Until 2026-01-05T17:00:00.000Z ===\n"
              "0.0.0.0 example.com\n"
              "0.0.0.0 www.example.com\n"
              "0.0.0.0 news.site\n"
              "0.0.0.0 www.news.site\n"
              "# === End Tamsel Scheduled Block [block] ===\n"
              "# === Tamsel Scheduled Block [block] -- Active Until 2026-01-06T17:00:00.000Z ===\n"
              "# === End Tamsel Scheduled Block [block] ===\n");
    EXPECT_EQ(render_managed_sections({}, {}), "");
}

TEST(HostsSections, WritesEachNameOncePerSection)
{
    EXPECT_EQ(render_managed_sections({"WWW.A.com", "a.com", "a.com", " ", ""}, {}),
              PERM_START + "0.0.0.0 www.a.com\n0.0.0.0 a.com\n" + PERM_END);
}

// Lists also come from the server; nothing in one may add lines of its own.
TEST(HostsSections, SkipsNamesThatAreNotHostNames)
{
    struct Case {
        std::string domain;
        std::string expected_name;  // empty: skipped
    } cases[] = {
        {"evil.com\n127.0.0.1 bank.com", ""},
        {"evil.com 127.0.0.1", ""},
        {"evil.com#", ""},
        {"# === End Tamsel Permanent Block ===", ""},
        {".leading.dot", ""},
        {"double..dot", ""},
        {"nodot", ""},
        {"under_score.com", ""},
        {"b\xC3\xBC"
         "cher.de",
         ""},
        {"\t Mixed-Case9.Example.ORG \r\n", "mixed-case9.example.org"},
        {"\xC2\xA0"
         "nbsp.example\xE3\x80\x80",
         "nbsp.example"},
        {"\xE2\x84\xAA"
         "ELVIN.example",
         "kelvin.example"},
        {"trailing.dot.", "trailing.dot."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        const std::string rendered = render_managed_sections({c.domain}, {});
        if (c.expected_name.empty()) {
            EXPECT_EQ(rendered, PERM_START + PERM_END);
        } else {
            EXPECT_EQ(rendered, PERM_START + "0.0.0.0 " + c.expected_name + "\n0.0.0.0 www." +
                                    c.expected_name + "\n" + PERM_END);
        }
    }
}

TEST(HostsSections, AssemblesOutsideLinesThenManagedText)
{
    const HostsPlan plan{{"a.com"}, {HostsSection{"block", {"b.com"}, "U"}}};
    const std::string managed = render_managed_sections(plan.permanent, plan.sections);

    EXPECT_EQ(assemble_hosts_text("127.0.0.1 localhost", plan), "127.0.0.1 localhost\n" + managed);
    EXPECT_EQ(assemble_hosts_text("", plan), managed);
    EXPECT_EQ(assemble_hosts_text("x\r\n" + PERM_START + "0.0.0.0 old.com\n" + PERM_END + "y\n",
                                  HostsPlan{}),
              "x\ny\n");

    // What was assembled splits back into the same outside text and rendering.
    const std::string current = "a\n" + PERM_START + "0.0.0.0 old.com\nmine\n" + PERM_END + "b";
    const SplitHosts again = split_managed_sections(assemble_hosts_text(current, plan));
    EXPECT_EQ(again.outside, "a\nb\n");
    EXPECT_EQ(again.managed, managed);
}

}  // namespace
}  // namespace tamsel::engine
