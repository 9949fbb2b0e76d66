#include "state/data.hpp"

#include "base/json_parse.hpp"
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
    auto value = json::parse_json(bytes);
    if (!value) return tl::unexpected(std::move(value).error());
    // The file is always an object; an array form is for records inside other values.
    if (!value->is_object())
        return tl::unexpected(record::invalid_type(*value, "the state object"));
    return record::from_value<Data>(*value);
}

void write_data(const Data& data, std::string& out)
{
    json::TextWriter w(out, true);
    write_data(data, w);
}

void write_data(const Data& data, json::TextWriter& writer) { record::write_record(writer, data); }

}  // namespace tamsel::state
