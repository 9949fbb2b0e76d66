#pragma once

#include <filesystem>
#include <optional>

namespace tamsel {

// The user's home directory: $HOME when it is an absolute path, else the home
// directory of the effective user in the password database, else none.
// Thread-safe; reads the environment, so no thread may change it meanwhile.
std::optional<std::filesystem::path> home_dir();

}  // namespace tamsel
