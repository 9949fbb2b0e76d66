// What normalize_domain lets into the state, the hosts renderer writes: a domain
// that passes the one would otherwise sit in the state and block nothing.

#include <algorithm>
#include <random>
#include <string>

#include "state/site_domain.hpp"
#include "support/hosts_text.hpp"
#include "support/testing.hpp"

namespace tamsel::engine {
namespace {

TEST(DomainGate, EveryAcceptedDomainIsWrittenToTheHostsFile)
{
    // Pieces that matter to either side: letters of both cases, digits, the marks of
    // URLs, blanks, line breaks, '#', a non-ASCII letter and the Kelvin sign.
    const std::string pieces[] = {"a",    "Z",        "7",       "-",        ".",
                                  "..",   "_",        "/",       ":",        "?",
                                  "#",    " ",        "\n",      "\t",       "@",
                                  "www.", "https://", "http://", "\xC3\xA9", "\xE2\x84\xAA",
                                  "\xFF", "com",      "0.0.0.0 "};
    std::mt19937 random(20260302);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 8);
    size_t accepted = 0;
    for (int i = 0; i < 100000; ++i) {
        std::string typed;
        for (int n = length(random); n > 0; --n) typed += pieces[piece(random)];
        auto domain = state::normalize_domain(typed);
        if (!domain) continue;
        ++accepted;
        std::string rendered = render_managed_sections({*domain}, {});
        ASSERT_NE(rendered.find("\n0.0.0.0 " + *domain + "\n"), std::string::npos)
            << "accepted but not written: " << typed;
        // One domain, nothing else: its line and its www. twin at most.
        size_t lines = std::count(rendered.begin(), rendered.end(), '\n');
        ASSERT_LE(lines, 4u) << typed;
    }
    EXPECT_GT(accepted, 1000u);  // the inputs do reach the accepting side
}

}  // namespace
}  // namespace tamsel::engine
