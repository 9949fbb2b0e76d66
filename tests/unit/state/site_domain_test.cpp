#include "state/site_domain.hpp"

#include "support/testing.hpp"

namespace tamsel::state {
namespace {

TEST(NormalizeDomain, WhateverWasTypedBecomesTheBareDomainOrNothing)
{
    struct Case {
        const char* typed;
        std::optional<std::string> domain;
    } cases[] = {
        // What people paste.
        {"example.com", "example.com"},
        {"  EXAMPLE.Com \t", "example.com"},
        {"https://www.example.com/watch?v=1#top", "example.com"},
        {"http://example.com?q=1", "example.com"},
        {"example.com#frag", "example.com"},
        {"example.com:8080/path", "example.com"},
        {"https://http://example.com", "example.com"},
        {"http://https://example.com", std::nullopt},  // schemes come off in one order only
        {"www.www.example.com", "www.example.com"},
        {"WWW.example.com", "example.com"},
        {"example.com...", "example.com"},
        {"example.com.", "example.com"},
        {"m.example.co.uk", "m.example.co.uk"},
        {"my-site.example", "my-site.example"},
        {"\u00a0example.com\u3000", "example.com"},  // Unicode blanks around
        // Internationalised names: only their ASCII form reaches the hosts file.
        {"xn--bcher-kva.example", "xn--bcher-kva.example"},
        {"b\u00fccher.example", std::nullopt},
        {"\u212a.example", "k.example"},  // the Kelvin sign lowers to 'k'
        {"example.com/\u00fc", "example.com"},
        // Addresses and ports.
        {"192.168.1.10", "192.168.1.10"},
        {"http://127.0.0.1:8080/x", "127.0.0.1"},
        {"[::1]", std::nullopt},
        {"http://[2001:db8::1]:80/", std::nullopt},
        {"user@example.com", std::nullopt},
        // Refusals.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"localhost", std::nullopt},
        {"https://", std::nullopt},
        {"...", std::nullopt},
        {".example.com", std::nullopt},
        {"ex_ample.com", std::nullopt},
        {"example..com", std::nullopt},
        {"exa mple.com", std::nullopt},
        {"example.com\n0.0.0.0 evil.example", std::nullopt},
        {"example.com\r", "example.com"},  // trailing white space is trimmed first
        {"exam\x01ple.com", std::nullopt},
        {"exam#ple.com", std::nullopt},  // cut at '#', then no dot
        {"caf\xC3\xA9.example", std::nullopt},
        {"\xFF.example", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_domain(c.typed), c.domain) << c.typed;
}

}  // namespace
}  // namespace tamsel::state
