#pragma once

// Looking up the adult-site list as the user types.

#include <string>
#include <string_view>
#include <vector>

#include "base/domain_list.hpp"

namespace tamsel::commands {

inline constexpr size_t ADULT_SEARCH_LIMIT = 20;

// The query as the search reads it: trimmed, lower-cased (full Unicode), a leading
// "https://", then "http://", then "www." removed, and cut before the first '/'.
std::string adult_search_key(std::string_view query);

// The first 20, in ascending byte order and without repeats, of the domains that
// hold the query's key; nothing for an empty key. One pass over the list keeping
// only the 20 smallest matches, so a million domains cost no sort.
std::vector<std::string> search_adult_domains(const DomainList& domains,
                                              std::string_view query);

}  // namespace tamsel::commands
