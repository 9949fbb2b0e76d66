#pragma once

// Work a save would do under the state lock, done ahead by a writer that builds a
// new value outside it.

#include <string>

#include "base/domain_list.hpp"

namespace tamsel::state {

// Makes the text of `adult_domains` that a save of Data writes, and keeps it with
// the list: the save that first holds this list then copies it instead of writing
// every domain while the state lock is held. Safe to call without the lock while
// no one changes the list.
void write_adult_domains_ahead(const DomainList& adult_domains);

}  // namespace tamsel::state
