/*
 * Builds the first-start settings and the site entries they hold, and names sites for display.
 * default_settings turns each fixed DefaultSite into a BlockedSite through new_blocked_site, which
 * falls back to site_label for a name. read_settings and settings_to_value go through the Settings
 * record.
 */
#include "state/settings.hpp"

#include <array>

#include "base/text_case.hpp"
#include "state/corrected_clock.hpp"

namespace tamsel::state {

namespace {

struct DefaultSite {
    std::string_view domain;
    std::string_view group;
    bool on;
    std::string_view name;  // empty: the name is site_label(domain)
};

// Kept in this order in the settings; only the social group starts on.
constexpr std::array<DefaultSite, 12> DEFAULT_SITES = {{
    {EXAMPLE_SITE_DOMAIN, "social", true, {}},
    {"x.com", "social", true, {}},
    {"tiktok.com", "social", true, {}},
    {"instagram.com", "social", true, {}},
    {"facebook.com", "social", true, {}},
    {"reddit.com", "social", true, {}},
    {"nytimes.com", "news", false, "New York Times"},
    {"cnn.com", "news", false, "CNN"},
    {"bbc.com", "news", false, "BBC News"},
    {"amazon.com", "shopping", false, {}},
    {"ebay.com", "shopping", false, "eBay"},
    {"etsy.com", "shopping", false, {}},
}};

constexpr std::array<std::string_view, 12> DEFAULT_ADULT_DOMAINS = {
    "pornhub.com",   "xvideos.com", "xnxx.com",    "xhamster.com", "youporn.com", "redtube.com",
    "spankbang.com", "tube8.com",   "eporner.com", "beeg.com",     "youjizz.com", "txxx.com",
};

// Labels that equal one of these once lowered are shown as the word itself instead of upper_first
// of the label.
constexpr std::array<std::string_view, 3> DISPLAY_WORDS = {"X", "YouTube", "TikTok"};

// Compares byte by byte with only A–Z lowered in the word, not in the label, so only an
// all-lower-case label can match a word that has capitals.
bool is_lower_form_of(std::string_view label, std::string_view word)
{
    if (label.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char w = word[i];
        char lower = (w >= 'A' && w <= 'Z') ? static_cast<char>(w - 'A' + 'a') : w;
        if (label[i] != lower) return false;
    }
    return true;
}

}  // namespace

Settings default_settings()
{
    Settings s;
    s.sites.reserve(DEFAULT_SITES.size());
    for (const auto& d : DEFAULT_SITES) {
        std::optional<std::string> name;
        if (!d.name.empty()) name = std::string(d.name);
        s.sites.push_back(new_blocked_site(d.domain, d.group, d.on, std::move(name)));
    }
    s.updated_at = now_rfc3339();
    return s;
}

std::vector<std::string> default_adult_domains()
{
    return {DEFAULT_ADULT_DOMAINS.begin(), DEFAULT_ADULT_DOMAINS.end()};
}

BlockedSite new_blocked_site(std::string_view domain, std::string_view group, bool on,
                             std::optional<std::string> name)
{
    BlockedSite site;
    site.domain = std::string(domain);
    // A given name is used even when empty; only a missing one falls back to site_label.
    site.name = name ? std::move(*name) : site_label(domain);
    site.group = std::string(group);
    site.on = on;
    return site;
}

std::string site_label(std::string_view domain)
{
    std::string_view rest = domain;
    if (rest.starts_with("www.")) rest.remove_prefix(4);
    std::string_view label = rest.substr(0, rest.find('.'));
    for (auto word : DISPLAY_WORDS) {
        if (is_lower_form_of(label, word)) return std::string(word);
    }
    // An empty label, as for ".org", returns the domain as given.
    if (label.empty()) return std::string(domain);
    return upper_first(label);
}

Result<Settings> read_settings(const json::Value& v)
{
    return record::from_value<Settings>(v);
}

json::Value settings_to_value(const Settings& settings)
{
    return record::to_value(settings);
}

}  // namespace tamsel::state
