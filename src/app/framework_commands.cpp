/*
 * Answers the framework's window and event commands for one calling window by turning each name
 * into a platform::Windows call. Arguments that are not an object count as an empty object.
 * Queries reply with the JSON text true or false, and actions reply with null. Every failure
 * becomes an error with no code, carrying the platform's or the parser's message, and an
 * unrecognised name gets command_not_found's text.
 */
#include "app/framework_commands.hpp"

#include "app/dispatcher.hpp"

namespace tamsel::app {

namespace {

// The window a command addresses: its `label`, else the calling window.
std::string target_label(const json::Value& args, std::string_view window)
{
    // A label that is missing or not a string falls back to the calling window rather than being
    // refused.
    if (args.is_object())
        if (const json::Value* label = args.find("label"); label && label->is_string())
            return label->as_string();
    return std::string(window);
}

double number_of(const json::Value& v)
{
    // Widens whichever integer or floating kind the value holds to double; any other kind gives 0.
    switch (v.kind()) {
    case json::Value::Kind::Int:
        return static_cast<double>(v.as_int());
    case json::Value::Kind::UInt:
        return static_cast<double>(v.as_uint());
    case json::Value::Kind::Double:
        return v.as_double();
    default:
        return 0;
    }
}

// {"value": {"Logical": {"width", "height"}}}, or {"width", "height"}.
Result<std::pair<double, double>> size_of(const json::Value& args)
{
    const json::Value* size = &args;
    // Each wrapper is taken only when it is an object, so {"value": {"width": 800, "height": 600}}
    // also works. A non-object value leaves the size to be read from args itself.
    if (const json::Value* value = args.find("value"); value && value->is_object()) {
        size = value;
        if (const json::Value* logical = value->find("Logical"); logical && logical->is_object())
            size = logical;
    }
    const json::Value* w = size->find("width");
    const json::Value* h = size->find("height");
    if (!w || !h || !w->is_number() || !h->is_number())
        return fail("invalid", "a size needs a width and a height");
    return std::pair{number_of(*w), number_of(*h)};
}

commands::Reply refused(std::string text)
{
    return tl::unexpected(make_error("", std::move(text)));
}

commands::Reply from(const Result<void>& done)
{
    if (!done) return refused(done.error().message);
    return std::string("null");
}

}  // namespace

commands::Reply run_window_command(platform::Windows& windows, std::string_view name,
                                   const json::Value& args, std::string_view window)
{
    // empty lives for the whole call, so `a` never refers to a destroyed temporary when args is
    // not an object.
    const json::Value empty = json::Value::object();
    const json::Value& a = args.is_object() ? args : empty;
    const std::string label = target_label(a, window);
    if (name == "plugin:window|is_visible" || name == "plugin:window|is_focused") {
        auto answer = name == "plugin:window|is_visible" ? windows.is_visible(label)
                                                         : windows.is_focused(label);
        if (!answer) return refused(answer.error().message);
        return std::string(*answer ? "true" : "false");
    }
    if (name == "plugin:window|set_size") {
        auto size = size_of(a);
        if (!size) return refused(size.error().message);
        return from(windows.set_size(label, size->first, size->second));
    }
    if (name == "plugin:window|show") return from(windows.show(label));
    if (name == "plugin:window|hide") return from(windows.hide(label));
    if (name == "plugin:window|set_focus") return from(windows.set_focus(label));
    if (name == "plugin:window|set_ignore_cursor_events") {
        const json::Value* ignore = a.find("value");
        // value is read straight from the arguments, and a missing or non-bool one is refused
        // before any window is touched.
        if (!ignore || !ignore->is_bool()) return refused("`value` must be true or false");
        return from(windows.set_ignore_cursor_events(label, ignore->as_bool()));
    }
    if (name == "plugin:window|start_dragging") return from(windows.start_dragging(label));
    // Listening happens on the page's event stream.
    if (name == "plugin:event|listen" || name == "plugin:event|unlisten")
        return std::string("null");
    return refused(command_not_found(name));
}

}  // namespace tamsel::app
