/*
 * Finds adult-list domains that contain what the user typed. adult_search_key turns the query into
 * a lower-cased, host-like key. search_adult_domains checks every domain once and offers each
 * match to SmallestMatches, which keeps only the ADULT_SEARCH_LIMIT smallest in sorted order. The
 * kept entries are views into the list until texts() copies them.
 */
#include "commands/adult_search.hpp"

#include <algorithm>

#include "base/text_case.hpp"

namespace tamsel::commands {
namespace {

void remove_prefix(std::string_view& text, std::string_view prefix)
{
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
}

// The smallest distinct texts offered so far, at most ADULT_SEARCH_LIMIT, sorted.
class SmallestMatches {
public:
    void offer(std::string_view domain)
    {
        if (best_.size() == ADULT_SEARCH_LIMIT && !(domain < best_.back())) return;
        auto at = std::lower_bound(best_.begin(), best_.end(), domain);
        if (at != best_.end() && *at == domain) return;
        best_.insert(at, domain);
        // The insert can make the set one too long; dropping the last keeps the smallest.
        if (best_.size() > ADULT_SEARCH_LIMIT) best_.pop_back();
    }

    std::vector<std::string> texts() const { return {best_.begin(), best_.end()}; }

private:
    std::vector<std::string_view> best_;
};

}  // namespace

std::string adult_search_key(std::string_view query)
{
    const std::string lowered = to_lower(trim_space(query));
    std::string_view key = lowered;
    remove_prefix(key, "https://");
    remove_prefix(key, "http://");
    remove_prefix(key, "www.");
    key = key.substr(0, key.find('/'));
    return std::string(key);
}

std::vector<std::string> search_adult_domains(const DomainList& domains,
                                              std::string_view query)
{
    const std::string key = adult_search_key(query);
    if (key.empty()) return {};
    SmallestMatches matches;
    for (const std::string_view domain : domains)
        if (domain.find(key) != std::string_view::npos) matches.offer(domain);
    return matches.texts();
}

}  // namespace tamsel::commands
