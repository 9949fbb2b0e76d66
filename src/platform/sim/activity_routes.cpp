/*
 * Adds the simulated desktop's activity routes. Through them, tests set the front application, the
 * quiet flags and the permission answers, press shortcuts and open links, and read back the
 * grants, the played sounds and the activated apps. Handlers read the JSON body through the
 * control-route helpers and answer 400 with a message naming the bad field. Record specialisations
 * give the small view structs their JSON field names for the replies. The hosts helper's install
 * prompt is also wired to the simulated prompts here.
 */
#include <fmt/format.h>

#include "base/json_writer.hpp"
#include "base/record.hpp"
#include "platform/sim/sim_activity.hpp"

namespace tamsel::platform::sim {

namespace {

// What GET /control/sounds and GET /control/activated tell.
struct SoundView {
    std::string name;
};
struct ActivatedView {
    std::string name;
    // Copied from the activated app; none when it was not given.
    std::optional<std::string> bundle_id;
    std::optional<int64_t> pid;  // none: not known
};

}  // namespace
}  // namespace tamsel::platform::sim

namespace tamsel::record {

// Written as an object holding only the sound's name.
template <>
struct Record<platform::sim::SoundView> {
    static constexpr std::string_view name = "Sound";
    static constexpr auto fields = std::make_tuple(field("name", &platform::sim::SoundView::name));
};

template <>
struct Record<platform::sim::ActivatedView> {
    using S = platform::sim::ActivatedView;
    static constexpr std::string_view name = "Activated";
    static constexpr auto fields = std::make_tuple(
        field("name", &S::name), field("bundle_id", &S::bundle_id), field("pid", &S::pid));
};

}  // namespace tamsel::record

namespace tamsel::platform::sim {

namespace {

// A 200 reply whose body is the given JSON text.
ControlReply reply_json(std::string text)
{
    ControlReply reply;
    reply.json = std::move(text);
    return reply;
}

// A key that is absent or null: none; another kind: an error.
bool optional_string(const ControlRequest& request, std::string_view key,
                     std::optional<std::string>& out)
{
    const json::Value* v = body_member(request, key);
    // Absent and null both leave out untouched, so it keeps whatever it held before.
    if (v == nullptr || v->is_null()) return true;
    // Returning false lets each caller word its own error message.
    if (!v->is_string()) return false;
    out = v->as_string();
    return true;
}

ControlReply front_app(SimActivity& activity, const ControlRequest& request)
{
    // name is required; every other field of the body is optional.
    auto name = body_string(request, "name");
    if (!name) return control_error(400, "`name` must be a string");
    FrontApp app;
    app.name = *name;
    std::optional<std::string> url;
    // bundle_id is read straight into the app, while browser_url travels beside it to
    // set_front_app.
    if (!optional_string(request, "bundle_id", app.bundle_id))
        return control_error(400, "`bundle_id` must be a string or null");
    if (!optional_string(request, "browser_url", url))
        return control_error(400, "`browser_url` must be a string or null");
    // pid is checked only when present and not null, so absent and null both keep the app's
    // default pid.
    if (const json::Value* pid = body_member(request, "pid"); pid && !pid->is_null()) {
        auto number = body_number(request, "pid");
        // The round trip through int32_t rejects fractions: 12.5 becomes 12 and compares unequal.
        if (!number || *number != static_cast<int32_t>(*number))
            return control_error(400, "`pid` must be a whole number");
        app.pid = static_cast<int32_t>(*number);
    }
    // Every check returns before this call, so a rejected request leaves the front app unchanged.
    activity.apps.set_front_app(std::move(app), std::move(url));
    return ControlReply{};
}

ControlReply quiet(SimActivity& activity, const ControlRequest& request)
{
    QuietFlags flags;
    // The flags are built fresh for each request, so a key left out is sent as QuietFlags's
    // default, not as its previous value.
    const std::pair<const char*, bool*> keys[] = {{"presenting", &flags.presenting},
                                                  {"sharing", &flags.sharing},
                                                  {"in_call", &flags.in_call},
                                                  {"dnd", &flags.dnd}};
    for (auto [key, field] : keys) {
        const json::Value* v = body_member(request, key);
        if (v == nullptr) continue;
        // A non-boolean returns before presence.set, so no flag changes and later keys go
        // unchecked.
        if (!v->is_bool()) return control_error(400, fmt::format("`{}` must be a boolean", key));
        *field = v->as_bool();
    }
    activity.presence.set(flags);
    return ControlReply{};
}

ControlReply grants(SimActivity& activity, SimHostsAccess& hosts, const ControlRequest& request)
{
    // Both keys are optional; an empty or non-object body sets nothing and still answers 200.
    if (const json::Value* v = body_member(request, "automation")) {
        static constexpr std::pair<std::string_view, AutomationAnswer> ANSWERS[] = {
            {"granted", AutomationAnswer::Granted},
            {"denied", AutomationAnswer::Denied},
            {"undetermined", AutomationAnswer::Undetermined},
            {"error", AutomationAnswer::Error}};
        std::optional<AutomationAnswer> answer;
        // Each of the four names is compared in turn; any other string, or a value that is not a
        // string, leaves answer empty.
        for (auto [name, a] : ANSWERS)
            if (v->is_string() && v->as_string() == name) answer = a;
        if (!answer)
            return control_error(
                400, "`automation` must be one of granted, denied, undetermined, error");
        activity.automation.set_answer(*answer);
    }
    if (const json::Value* v = body_member(request, "rule")) {
        if (!v->is_bool()) return control_error(400, "`rule` must be a boolean");
        hosts.set_rule_installed(v->as_bool());
    }
    return ControlReply{};
}

// The body of GET /control/grants: the automation answer's name and whether the sudoers rule is
// installed.
struct Grants {
    std::string automation;
    bool rule = false;
};

}  // namespace

}  // namespace tamsel::platform::sim

namespace tamsel::record {

template <>
struct Record<platform::sim::Grants> {
    static constexpr std::string_view name = "Grants";
    static constexpr auto fields =
        std::make_tuple(field("automation", &platform::sim::Grants::automation),
                        field("rule", &platform::sim::Grants::rule));
};

}  // namespace tamsel::record

namespace tamsel::platform::sim {

namespace {

ControlReply grants_now(SimActivity& activity, SimHostsAccess& hosts)
{
    static constexpr std::string_view NAMES[] = {"granted", "denied", "undetermined", "error"};
    // NAMES is indexed by the answer's underlying value, so it must follow the enum's order, as
    // the ANSWERS table in grants does.
    Grants now{std::string(NAMES[static_cast<int>(activity.automation.answer())]),
               hosts.sudoers_rule_installed()};
    ControlReply reply;
    // Emptying the default "{}" leaves the written record as the whole body.
    reply.json.clear();
    json::TextWriter w(reply.json, false);
    record::write_record(w, now);
    return reply;
}

ControlReply shortcut(SimActivity& activity, SimMainLoop& main_loop, const ControlRequest& request)
{
    auto keys = body_string(request, "keys");
    if (!keys) return control_error(400, "`keys` must be a string");
    // A key string that does not parse answers 400 with the parser's own message.
    auto parsed = parse_keys(*keys);
    if (!parsed) return control_error(400, parsed.error().message);
    bool delivered = false;
    // The press runs as a task on the main loop while this thread waits; when run_and_wait answers
    // false, the route answers 503.
    if (!main_loop.run_and_wait([&] { delivered = activity.shortcuts.press(*parsed); }))
        return control_error(503, "the desktop is shutting down");
    // A press that reached no registered shortcut answers 409.
    if (!delivered) return control_error(409, "no global shortcuts are registered");
    return ControlReply{};
}

ControlReply link(SimActivity& activity, const ControlRequest& request)
{
    auto url = body_string(request, "url");
    if (!url) return control_error(400, "`url` must be a string");
    // open answering false means no listener took the link, which the route answers with 409.
    if (!activity.links.open(*url)) return control_error(409, "nobody listens for links");
    return ControlReply{};
}

std::string sounds_json(const std::vector<std::string>& sounds)
{
    std::vector<SoundView> views;
    for (const auto& name : sounds) views.push_back(SoundView{name});
    return record::to_compact_text(views);
}

std::string activated_json(const std::vector<FrontApp>& apps)
{
    std::vector<ActivatedView> views;
    for (const auto& app : apps)
        views.push_back(
            ActivatedView{app.name, app.bundle_id,
                          app.pid != 0 ? std::optional<int64_t>(app.pid) : std::nullopt});
    return record::to_compact_text(views);
}

}  // namespace

void add_activity_routes(ControlRoutes& routes, SimActivity& activity, SimMainLoop& main_loop,
                         SimHostsAccess& hosts)
{
    // Every handler captures activity, main_loop or hosts by reference, so those must outlive the
    // routes and the server that calls them.
    routes.add("POST", "/control/front-app",
               [&activity](const ControlRequest& r) { return front_app(activity, r); });
    routes.add("POST", "/control/quiet",
               [&activity](const ControlRequest& r) { return quiet(activity, r); });
    routes.add("POST", "/control/grants",
               [&activity, &hosts](const ControlRequest& r) { return grants(activity, hosts, r); });
    routes.add("GET", "/control/grants",
               [&activity, &hosts](const ControlRequest&) { return grants_now(activity, hosts); });
    // The hosts helper's install prompt is asked through activity.prompts, whose routes, added
    // next, let tests answer it.
    hosts.set_install_prompt([&activity] {
        return activity.prompts.ask("administrator", "Tamsel wants to make changes",
                                    "Allow its helper to update the hosts file without asking "
                                    "for your password again?");
    });
    add_prompt_routes(routes, activity.prompts);
    routes.add("POST", "/control/shortcut", [&activity, &main_loop](const ControlRequest& r) {
        return shortcut(activity, main_loop, r);
    });
    routes.add("POST", "/control/link",
               [&activity](const ControlRequest& r) { return link(activity, r); });
    // Both GET routes read the recorded lists as they stand when the request arrives.
    routes.add("GET", "/control/sounds", [&activity](const ControlRequest&) {
        return reply_json(sounds_json(activity.sounds.played()));
    });
    routes.add("GET", "/control/activated", [&activity](const ControlRequest&) {
        return reply_json(activated_json(activity.apps.activated()));
    });
}

}  // namespace tamsel::platform::sim
