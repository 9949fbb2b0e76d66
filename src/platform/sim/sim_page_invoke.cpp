// Page calls: the body of /invoke read and checked, the call handed to the
// program, and the connection parked until the answer comes back. The server
// holds a call only while its request lasts, for stop() to answer.

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "base/text_case.hpp"
#include "platform/sim/sim_page_server_impl.hpp"

namespace tamsel::platform::sim {

namespace {

using namespace std::chrono_literals;

// How long stop() lets the loop send the calls still waiting their answer.
constexpr auto STOP_ANSWER_WAIT = 1s;

// The body of /invoke, checked: `cmd` a string, `args` an object when present,
// `window` a string when present.
Result<PageCall> read_invoke_body(std::string_view text)
{
    auto parsed = json::parse_json(text);
    if (!parsed) return tl::unexpected(parsed.error());
    const json::Value& body = *parsed;
    if (!body.is_object()) return fail("invalid", "the body is not a JSON object");
    PageCall out{"", json::Value::object(), DEFAULT_WINDOW};
    const json::Value* cmd = body.find("cmd");
    if (!cmd || !cmd->is_string()) return fail("invalid", "`cmd` must be a string");
    out.cmd = cmd->as_string();
    if (const json::Value* args = body.find("args"); args && !args->is_null()) {
        if (!args->is_object()) return fail("invalid", "`args` must be an object");
        out.args = *args;
    }
    if (const json::Value* window = body.find("window"); window && !window->is_null()) {
        if (!window->is_string()) return fail("invalid", "`window` must be a string");
        out.window = window->as_string();
    }
    return out;
}

std::string json_string(std::string_view text)
{
    std::string out;
    json::TextWriter writer(out, false);
    writer.string(text);
    return out;
}

HttpReply answer_reply(const PageAnswer& answer)
{
    return json_reply(200, answer.ok ? "{\"ok\":" + answer.text + "}"
                                     : "{\"err\":" + json_string(answer.text) + "}");
}

}  // namespace

MHD_Result SimPageServer::Impl::start_invoke(MHD_Connection* c, RequestState& request)
{
    auto body = read_invoke_body(request.body);
    if (!body) return queue_reply(c, text_reply(400, excerpt(body.error().text())));

    auto call = std::make_shared<PendingCall>();
    call->connection = c;
    {
        std::lock_guard lock(parked_mutex);
        if (stopping) return queue_reply(c, text_reply(503, "the program is stopping"));
        calls.emplace(call.get(), call);
    }
    request.call = call;
    config.invoke(std::move(*body), [call](PageAnswer answer) {
        std::lock_guard lock(call->mutex);
        if (call->answer) return;
        call->answer = std::move(answer);
        if (call->suspended && call->connection) {
            call->suspended = false;
            MHD_resume_connection(call->connection);
        }
    });
    return finish_invoke(c, request);
}

MHD_Result SimPageServer::Impl::finish_invoke(MHD_Connection* c, RequestState& request)
{
    PendingCall& call = *request.call;
    std::unique_lock lock(call.mutex);
    if (call.answer) {
        HttpReply reply = answer_reply(*call.answer);
        lock.unlock();
        return queue_reply(c, reply);
    }
    if (call.abandoned) {
        lock.unlock();
        return queue_reply(c, text_reply(503, "the program is stopping"));
    }
    call.suspended = true;
    MHD_suspend_connection(c);
    return MHD_YES;
}

void SimPageServer::Impl::forget_call(const std::shared_ptr<PendingCall>& call)
{
    {
        std::lock_guard lock(call->mutex);
        call->connection = nullptr;
    }
    std::lock_guard lock(parked_mutex);
    calls.erase(call.get());
    if (stopping && calls.empty()) calls_ended.notify_all();
}

void SimPageServer::Impl::abandon_calls()
{
    std::vector<std::shared_ptr<PendingCall>> waiting;
    {
        std::lock_guard lock(parked_mutex);
        for (auto& [_, weak] : calls)
            if (auto call = weak.lock()) waiting.push_back(std::move(call));
    }
    for (auto& call : waiting) {
        std::lock_guard lock(call->mutex);
        call->abandoned = true;
        if (call->suspended && call->connection) {
            call->suspended = false;
            MHD_resume_connection(call->connection);
        }
    }
    waiting.clear();
    // The loop writes each answer and ends its request; stopping it before then
    // would close the connection unanswered.
    std::unique_lock lock(parked_mutex);
    const auto deadline = clock().monotonic_now() + STOP_ANSWER_WAIT;
    while (!calls.empty())
        if (clock().wait_until(calls_ended, lock, deadline)) break;
}

}  // namespace tamsel::platform::sim
