#include "state/data.hpp"

#include "base/json_parse.hpp"
#include "base/json_parse_apart.hpp"
#include "base/json_writer.hpp"
#include "base/uuid.hpp"

namespace tamsel::state {

Data default_data()
{
    Data data;
    data.device_id = new_uuid_v4();
    data.settings = default_settings();
    data.lists.push_back(default_task_list());
    data.adult_domains = default_adult_domains();
    return data;
}

Result<Data> read_data(std::string_view bytes)
{
    // The adult-site list goes from the parser straight into its packed form.
    auto parsed = json::parse_json_apart(bytes, "adult_domains");
    if (!parsed) return tl::unexpected(std::move(parsed).error());
    const json::Value& value = parsed->value;
    // The file is always an object; an array form is for records inside other values.
    if (!value.is_object()) return tl::unexpected(record::invalid_type(value, "the state object"));
    auto data = record::from_value<Data>(value);
    if (data && parsed->strings) data->adult_domains = DomainList(std::move(*parsed->strings));
    return data;
}

void write_data(const Data& data, std::string& out)
{
    json::TextWriter w(out, true);
    write_data(data, w);
}

void write_data(const Data& data, json::TextWriter& writer)
{
    record::write_record(writer, data);
}

}  // namespace tamsel::state
