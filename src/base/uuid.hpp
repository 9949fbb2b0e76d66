#pragma once

#include <string>

namespace tamsel {

// A new random (version 4) UUID as lower-case text with hyphens,
// e.g. "3f1c2a9e-7b4d-4c1e-9a2b-5d6e7f8a9b0c". Thread-safe.
std::string new_uuid_v4();

}  // namespace tamsel
