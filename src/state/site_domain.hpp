#pragma once

// The bare domain of a site the user typed. Every domain a command stores (sites
// of timed blocks, forever blocks, unblock requests) and every domain of the
// adult-site list goes through here, and what it accepts is a name the hosts
// file renderer writes: ASCII letters, digits, '-' and '.', with a dot, no
// leading dot and no "..".

#include <optional>
#include <string>
#include <string_view>

namespace tamsel::state {

// Whatever the user typed as a bare domain, or none:
//   trimmed and lower-cased (full Unicode lower case); a leading "https://", then
//   a leading "http://", removed; cut before the first '/', '?' or '#', then
//   before the first ':'; one leading "www." and every trailing '.' removed.
// None when what is left holds no '.', begins with '.', holds "..", or holds
// anything but ASCII letters, digits, '-' and '.'.
std::optional<std::string> normalize_domain(std::string_view text);

}  // namespace tamsel::state
