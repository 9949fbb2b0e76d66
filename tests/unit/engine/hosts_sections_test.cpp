#include <random>
#include <set>

#include "base/text_case.hpp"
#include "support/hosts_text.hpp"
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

// The lines between a section's markers.
std::string section_body(const std::string& section)
{
    if (section.empty()) return "";
    const size_t first = section.find('\n') + 1;
    const size_t last = section.rfind('\n', section.size() - 2) + 1;
    return section.substr(first, last - first);
}

// The adult list's lines come from what the list worked out when it was made;
// they must be the lines a plain reading of the same domains writes, with
// forever blocks before them and exempted domains among them, whatever repeats.
TEST(HostsSections, AdultListLinesAreThoseOfAPlainReadingOfItsDomains)
{
    const std::string pool[] = {
        "a.example", "www.a.example", "A.EXAMPLE", "b.example", " b.example", "www.www.a.example",
        "nodot", "\xE2\x84\xAA.example", "k.example", "www.k.example", "c.example", "www.c.example",
        "x#.example", "d.example", "D.example", "e.example",
        // Around the length a name is copied in one move, in and out of upper case.
        "thirty-two-bytes-long.example.co", "www.thirty-two-bytes-long.example.co",
        "thirty-three-bytes-long.example.c", "THIRTY-THREE-BYTES-LONG.EXAMPLE.C",
        "a-name-that-is-well-past-forty-bytes.example", "www.a.b", "a.b"};
    std::mt19937 random(1214);
    std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> forever, adult;
        std::set<std::string> exempt;
        for (int n = static_cast<int>(random() % 4); n > 0; --n)
            forever.push_back(pool[pick(random)]);
        for (int n = static_cast<int>(random() % 12); n > 0; --n)
            adult.push_back(pool[pick(random)]);
        for (int n = static_cast<int>(random() % 3); n > 0; --n) exempt.insert(pool[pick(random)]);
        const state::PermanentDomains permanent(
            SharedList<std::string>(forever), DomainList(adult),
            SharedList<std::string>(std::vector<std::string>(exempt.begin(), exempt.end())));
        std::vector<std::string> visited;
        permanent.for_each([&](std::string_view domain) { visited.emplace_back(domain); });
        const std::string plain =
            section_body(render_timed_sections({HostsSection{"x", visited, "U"}}));
        const std::string rendered = render_permanent_section(permanent);
        ASSERT_EQ(section_body(rendered), plain)
            << ::testing::PrintToString(forever) << " " << ::testing::PrintToString(adult) << " "
            << ::testing::PrintToString(exempt);
        ASSERT_EQ(rendered.empty(), visited.empty());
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

// The split as a plain reading of every line, the way the file is meant to be
// read; the split itself jumps over long runs of lines and must agree with it.
SplitHosts split_line_by_line(std::string_view text)
{
    SplitHosts split;
    bool inside = false;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        else if (end > position && text[end - 1] == '\r')
            --end;
        const std::string_view line = text.substr(position, end - position);
        position = next;
        const std::string_view trimmed = trim_space(line);
        if (trimmed == PERMANENT_START || line.starts_with(TIMED_START_PREFIX)) inside = true;
        (inside ? split.managed : split.outside) += std::string(line) + "\n";
        if (trimmed == PERMANENT_END || line.starts_with(TIMED_END_PREFIX)) inside = false;
    }
    return split;
}

void expect_split_agrees(const std::string& text)
{
    const SplitHosts expected = split_line_by_line(text);
    const SplitHosts split = split_managed_sections(text);
    EXPECT_EQ(split.outside, expected.outside);
    EXPECT_EQ(split.managed, expected.managed);
    EXPECT_TRUE(managed_text_equals(text, expected.managed));
    // Any split of the expected text into the two pieces compares the same.
    const size_t cut = expected.managed.size() / 3;
    EXPECT_TRUE(
        managed_text_equals(text, ManagedText{std::string_view(expected.managed).substr(0, cut),
                                              std::string_view(expected.managed).substr(cut)}));
    std::string changed = expected.managed;
    if (!expected.managed.empty()) {
        changed[changed.size() - 2] ^= 0x20;
        EXPECT_FALSE(managed_text_equals(text, changed));
    }
    // The same read in pieces cut anywhere, a CR and its feed included.
    const std::string longer = changed + "x\n";
    for (const size_t size : {1, 2, 5, 64}) {
        SCOPED_TRACE(size);
        ManagedTextMatcher same(ManagedText{expected.managed, {}});
        ManagedTextMatcher other(ManagedText{longer, {}});
        OutsideLines outside;
        for (size_t at = 0; at < text.size(); at += size) {
            same.take(std::string_view(text).substr(at, size));
            other.take(std::string_view(text).substr(at, size));
            outside.take(std::string_view(text).substr(at, size));
        }
        EXPECT_TRUE(same.finish());
        EXPECT_FALSE(other.finish());
        EXPECT_EQ(outside.finish(), expected.outside);
    }
    // Removing the sections takes the same lines away and leaves the rest's bytes.
    const std::string removed = remove_managed_sections(text);
    EXPECT_EQ(split_managed_sections(removed).outside, expected.outside);
    EXPECT_EQ(split_managed_sections(removed).managed, "");
    EXPECT_EQ(assemble_hosts_text(text, std::string_view("M\n")),
              expected.outside +
                  (expected.outside.empty() || expected.outside.back() == '\n' ? "" : "\n") +
                  "M\n");
}

TEST(HostsSections, SplitAgreesWithReadingEveryLine)
{
    const std::string timed_start = "# === Tamsel Scheduled Block [block] -- Active Until U ===";
    const std::string timed_end = "# === End Tamsel Scheduled Block [block] ===";
    const std::string perm_start(PERMANENT_START);
    const std::string perm_end(PERMANENT_END);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"CR LF throughout", "a\r\n" + perm_start + "\r\n0.0.0.0 d\r\n" + perm_end + "\r\nb\r\n"},
        {"CR only in the section", "a\n" + perm_start + "\n0.0.0.0 d\r\n" + perm_end + "\nb\n"},
        {"lone CR inside a line", perm_start + "\n0.0.0.0 d\rx\n" + perm_end + "\n"},
        {"two CRs before a feed", perm_start + "\r\r\n0.0.0.0 d\r\r\n" + perm_end + "\r\r\n"},
        {"markers with spaces and tabs",
         "a\n \t" + perm_start + "  \n0.0.0.0 d\n\t" + perm_end + " \r\nb\n"},
        {"markers with Unicode spaces",
         "\xE3\x80\x80" + perm_start + "\xC2\xA0\n0.0.0.0 d\n\xC2\xA0" + perm_end + "\nb\n"},
        {"timed end with a space in front stays inside",
         timed_start + "\n0.0.0.0 d\n " + timed_end + "\nstill\n" + timed_end + "\nout\n"},
        {"start without end", "a\n" + timed_start + "\n0.0.0.0 d\nuser line\n"},
        {"start without end, no final feed", "a\n" + perm_start + "\n0.0.0.0 d"},
        {"no final feed after the end", perm_start + "\n0.0.0.0 d\n" + perm_end},
        {"no final feed, CR at the end", perm_start + "\n0.0.0.0 d\r"},
        {"start markers inside a section", perm_start + "\n" + timed_start + "\n" + perm_start +
                                               "\n0.0.0.0 d\n" + perm_end + "\nout\n"},
        {"end markers outside", perm_end + "\n" + timed_end + "\na\n"},
        {"marker text inside a longer line", "x " + perm_start + "\n" + perm_start +
                                                 " tail\n0.0.0.0 " + perm_end + "\nin\n" +
                                                 perm_end + "\n"},
        {"mark without a marker inside",
         perm_start + "\n# === End Tamsel nothing\n# === Tamsel nothing\n" + perm_end + "\n"},
        {"two sections and lines between", timed_start + "\nd\n" + timed_end + "\nmid\r\n" +
                                               perm_start + "\ne\n" + perm_end + "\nend"},
        {"empty lines and only feeds", "\n\n" + perm_start + "\n\n\n" + perm_end + "\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_split_agrees(c.text);
    }

    // Files made of random pieces of the above.
    const std::vector<std::string> pieces = {perm_start,
                                             perm_end,
                                             timed_start,
                                             timed_end,
                                             "  " + perm_start,
                                             perm_end + "\t",
                                             " " + timed_start,
                                             "0.0.0.0 d",
                                             "user",
                                             "",
                                             "\r",
                                             "# === Tamsel ",
                                             "# === End Tamsel ",
                                             "\xC2\xA0" + perm_end};
    uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int file = 0; file < 3000; ++file) {
        std::string text;
        const int lines = static_cast<int>(next() % 12);
        for (int i = 0; i < lines; ++i) {
            text += pieces[next() % pieces.size()];
            const uint32_t ending = next() % 8;
            text += ending == 0 ? "\r\n" : ending == 1 ? "" : "\n";
        }
        SCOPED_TRACE(::testing::PrintToString(text));
        expect_split_agrees(text);
        if (::testing::Test::HasFailure()) break;
    }
}

// Each user's program keeps sections tagged with its user id: sections tagged
// for another user are outside lines to it, kept where they are; untagged ones
// (a file of an older version) are anyone's. Read in pieces cut anywhere, the
// re-check and the write's outside lines agree with the split.
TEST(HostsSections, SectionsOfAnotherUserAreOutsideLines)
{
    const std::string alice_perm = std::string(PERMANENT_START) + " [uid 1000]\n0.0.0.0 a.com\n" +
                                   std::string(PERMANENT_END) + " [uid 1000]\n";
    const std::string bob_timed =
        "# === Tamsel Scheduled Block [block] -- Active Until U === [uid 1001]\n0.0.0.0 b.com\n"
        "# === End Tamsel Scheduled Block [block] === [uid 1001]\n";
    const std::string legacy = PERM_START + "0.0.0.0 old.com\n" + PERM_END;
    const std::string bad_tag =
        std::string(PERMANENT_START) + " [uid 10x1]\n0.0.0.0 c.com\n" + PERM_END;
    struct Case {
        const char* name;
        std::string text;
        SectionOwner owner;
        std::string outside;
        std::string managed;
    } cases[] = {
        {"own tagged section", "h\n" + alice_perm + "t\n", 1000, "h\nt\n", alice_perm},
        {"another user's section", "h\n" + alice_perm + "t\n", 1001, "h\n" + alice_perm + "t\n",
         ""},
        {"both users in one file, as alice", alice_perm + "mid\n" + bob_timed, 1000,
         "mid\n" + bob_timed, alice_perm},
        {"both users in one file, as bob", alice_perm + "mid\n" + bob_timed, 1001,
         alice_perm + "mid\n", bob_timed},
        {"no owner takes every section", alice_perm + bob_timed, std::nullopt, "",
         alice_perm + bob_timed},
        {"an untagged section is anyone's", legacy + bob_timed, 1000, bob_timed, legacy},
        {"a tag that is no user id is no tag", bad_tag, 1001, "", bad_tag},
        {"another user's section without its end takes the rest", "h\n" + bob_timed.substr(0, 70) +
         "\n0.0.0.0 b.com\n" + alice_perm, 1000, "h\n" + bob_timed.substr(0, 70) +
         "\n0.0.0.0 b.com\n" + alice_perm, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SplitHosts split = split_managed_sections(c.text, c.owner);
        EXPECT_EQ(split.outside, c.outside);
        EXPECT_EQ(split.managed, c.managed);
        for (const size_t size : {1, 3, 7, 4096}) {
            SCOPED_TRACE(size);
            ManagedTextMatcher same(ManagedText{c.managed, {}}, c.owner);
            // The matcher reads the expected text where it lies: it must outlive it.
            const std::string more = c.managed + "0.0.0.0 x.com\n";
            ManagedTextMatcher other(ManagedText{more, {}}, c.owner);
            OutsideLines outside(c.owner);
            for (size_t at = 0; at < c.text.size(); at += size) {
                const std::string_view piece = std::string_view(c.text).substr(at, size);
                same.take(piece);
                other.take(piece);
                outside.take(piece);
            }
            EXPECT_TRUE(same.finish());
            EXPECT_FALSE(other.finish());
            EXPECT_EQ(outside.finish(), c.outside);
        }
    }
    // Removal takes every section out, whoever's.
    EXPECT_EQ(remove_managed_sections("h\n" + alice_perm + bob_timed + legacy + "t\n"), "h\nt\n");
}

// The tag of a section's owner ends each of its marker lines, and the rendering
// splits back as the owner's own managed text.
TEST(HostsSections, RendersTheOwnersTagOnEveryMarker)
{
    const state::PermanentDomains permanent{std::vector<std::string>{"a.com"}};
    const std::vector<HostsSection> sections{HostsSection{"block", {"b.com"}, "U"}};
    const std::string managed =
        render_permanent_section(permanent, 1000) + render_timed_sections(sections, 1000);
    EXPECT_EQ(managed, std::string(PERMANENT_START) + " [uid 1000]\n0.0.0.0 a.com\n0.0.0.0 www.a.com\n" +
                           std::string(PERMANENT_END) + " [uid 1000]\n" +
                           "# === Tamsel Scheduled Block [block] -- Active Until U === [uid 1000]\n"
                           "0.0.0.0 b.com\n0.0.0.0 www.b.com\n"
                           "# === End Tamsel Scheduled Block [block] === [uid 1000]\n");
    EXPECT_EQ(split_managed_sections("h\n" + managed, 1000).managed, managed);
    EXPECT_EQ(split_managed_sections("h\n" + managed, 7).outside, "h\n" + managed);
    ManagedRenderer renderer(1000);
    EXPECT_EQ(renderer.permanent_section(permanent), render_permanent_section(permanent, 1000));
}

TEST(HostsSections, RemovingTheSectionsKeepsEveryUserByte)
{
    const std::string timed_start = "# === Tamsel Scheduled Block [block] -- Active Until U ===";
    const std::string timed_end = "# === End Tamsel Scheduled Block [block] ===";
    struct Case {
        const char* name;
        std::string text;
        std::string kept;
    } cases[] = {
        {"no sections: the text itself", "127.0.0.1 localhost\r\n::1 x\t# c\r\nlast",
         "127.0.0.1 localhost\r\n::1 x\t# c\r\nlast"},
        {"CR LF user lines around both kinds of section",
         "a\r\n" + PERM_START + "0.0.0.0 d\n" + PERM_END + "b \r\n" + timed_start +
             "\r\n0.0.0.0 e\r\n" + timed_end + "\r\n\r\nc",
         "a\r\nb \r\n\r\nc"},
        {"user line inside a section goes with it", PERM_START + "10.0.0.1 mine\n" + PERM_END, ""},
        {"unclosed section takes the rest", "x\n" + PERM_START + "0.0.0.0 d\nuser\n", "x\n"},
        {"lone end marker and look-alikes stay",
         PERM_END + " # === Tamsel Scheduled Block\n# === Tamsel other\n",
         PERM_END + " # === Tamsel Scheduled Block\n# === Tamsel other\n"},
        {"last line without feed after a section", PERM_START + PERM_END + "tail", "tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(remove_managed_sections(c.text), c.kept);
    }
}

// The worker renders the permanent section once per list; what it keeps must
// be what a fresh rendering gives after every kind of change.
TEST(HostsSections, KeptPermanentSectionFollowsEveryChangeOfTheList)
{
    using List = SharedList<std::string>;
    const DomainList adult{"a.example", "B.example", "c.example"};
    const DomainList adult_equal{"a.example", "B.example", "c.example"};  // equal, its own buffer
    const DomainList adult_other{"c.example", "d.example"};
    struct Step {
        const char* name;
        state::PermanentDomains permanent;
    } steps[] = {
        {"first", {List{"f.example"}, adult, List{}}},
        {"unchanged, shared", {List{"f.example"}, adult, List{}}},
        {"forever block added", {List{"f.example", "g.example"}, adult, List{}}},
        {"forever block renamed", {List{"f.example", "h.example"}, adult, List{}}},
        {"adult list swapped for an equal one", {List{"f.example", "h.example"}, adult_equal, {}}},
        {"adult list swapped", {List{"f.example", "h.example"}, adult_other, List{}}},
        {"adult domain exempted", {List{"f.example", "h.example"}, adult_other, {"d.example"}}},
        {"forever domain also in the adult list", {List{"c.example"}, adult_other, List{}}},
        {"everything gone", {}},
        {"back to the first", {List{"f.example"}, adult, List{}}},
    };
    ManagedRenderer renderer;
    const std::vector<HostsSection> sections{HostsSection{"block", {"s.example"}, "U"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(renderer.permanent_section(step.permanent),
                  render_permanent_section(step.permanent));
        EXPECT_EQ(render_kept(renderer, HostsPlan{step.permanent, sections}),
                  render_managed_sections(step.permanent.list(), sections));
    }
}

}  // namespace
}  // namespace tamsel::engine
