#include "state/save_ahead.hpp"

#include "base/codec.hpp"
#include "base/json_writer.hpp"

namespace tamsel::state {

void write_adult_domains_ahead(const DomainList& adult_domains)
{
    // The list sits one level into the state object, written pretty: the same
    // form as in state.json. What is written here goes nowhere.
    std::string scratch;
    json::TextWriter writer(scratch, true);
    writer.set_spill(0, [](std::string_view) {});
    writer.begin_object();
    writer.key("adult_domains");
    record::Codec<DomainList>::write(writer, adult_domains);
    writer.end_object();
}

}  // namespace tamsel::state
