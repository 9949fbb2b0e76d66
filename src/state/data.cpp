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

namespace {

Result<Data> read_parsed(Result<json::ValueAndStrings> parsed)
{
    if (!parsed) return tl::unexpected(std::move(parsed).error());
    const json::Value& value = parsed->value;
    // The file is always an object; an array form is for records inside other values.
    if (!value.is_object()) return tl::unexpected(record::invalid_type(value, "the state object"));
    auto data = record::from_value<Data>(value);
    if (data && parsed->strings) data->adult_domains = DomainList(std::move(*parsed->strings));
    return data;
}

// The adult-site list goes from the parser straight into its packed form.
constexpr std::string_view APART = "adult_domains";

}  // namespace

Result<Data> read_data(std::string_view bytes)
{
    return read_parsed(json::parse_json_apart(bytes, APART));
}

Result<Data> read_data(json::PaddedText bytes)
{
    return read_parsed(json::parse_json_apart(bytes, APART));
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
