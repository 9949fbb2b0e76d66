#pragma once

// A large, realistic state for benchmarks: the public adult-site list, 500 tasks,
// 90 days of focus history with 8 sessions a day, 30 day records, 20 schedules and
// 200 locks. Store, snapshot and engine benchmarks build on the same state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/data.hpp"

namespace tamsel::bench {

// The domains of the public adult-site list in the shared folder (the second word
// of each line), in file order. TAMSEL_SHARED_DIR overrides the folder. Empty when
// the file cannot be read.
std::vector<std::string> real_adult_domains();
// n distinct made-up domains of realistic length.
std::vector<std::string> synthetic_domains(size_t n);

// The large state with this adult-site list. Deterministic apart from the device id
// and the stamps of the default records.
state::Data large_state(std::vector<std::string> adult_domains);

// The two large states the benchmarks compare, built once: 0 holds the real
// adult-site list, 1 a synthetic list of a million domains.
const state::Data& large_state_variant(int64_t which);
const char* large_state_label(int64_t which);

}  // namespace tamsel::bench
