// Feeds arbitrary bytes to the state file reader. Any result is fine; a crash, a
// sanitizer report or a record that does not survive its own write is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "state/data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(bytes), size);
    auto data = tamsel::state::read_data(text);
    if (!data) return 0;
    std::string written;
    tamsel::state::write_data(*data, written);
    auto again = tamsel::state::read_data(written);
    if (!again || !(*again == *data)) std::abort();
    return 0;
}
