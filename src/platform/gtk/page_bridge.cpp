/*
 * Answers the script messages of each view's page. content_manager_for gives a view a manager
 * whose "tamsel" handler carries that view's label. on_message passes each message to handle while
 * the bridge lives, and handle checks the page, reads {cmd, args} and gives a PageCall to the
 * current handler. Each reply is held by a shared OwedReply, which settles it once, on the main
 * thread, with the handler's answer or, when the last copy goes unanswered, with the dropped-call
 * error.
 */
#include "platform/gtk/page_bridge.hpp"

#include "base/json_parse.hpp"

namespace tamsel::platform::gtk {
namespace {

// The bridge is held weakly so that a manager outliving it stops answering rather than reaching a
// freed bridge.
struct Endpoint {
    std::weak_ptr<PageBridge> bridge;
    std::string label;
};

// A reply still owed to a page. The promise must settle, and WebKit's objects are
// touched on the main thread only: the answer (or, when the call was dropped
// unanswered, an error saying so) is posted there.
class OwedReply {
public:
    // Takes its own references on the reply and the context; the posted task releases them after
    // answering.
    OwedReply(MainThread& main, WebKitScriptMessageReply* reply, JSCContext* context)
        : main_(main),
          reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context)))
    {
    }
    OwedReply(const OwedReply&) = delete;
    OwedReply& operator=(const OwedReply&) = delete;
    ~OwedReply()
    {
        // A reply still held means settle never ran, so the page gets an error instead of a
        // promise that never settles.
        if (reply_)
            settle(PageAnswer{false, "internal: the call was dropped before it was answered"});
    }

    void settle(PageAnswer answer)
    {
        // Both are cleared first, so a second settle, or the destructor after one, finds nothing
        // and posts nothing.
        WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
        JSCContext* context = std::exchange(context_, nullptr);
        if (!reply) return;
        main_.post([reply, context, answer = std::move(answer)] {
            // The text itself: an object handed over as a value reaches the page
            // with its keys in no fixed order.
            if (answer.ok) {
                JSCValue* value = jsc_value_new_string(context, answer.text.c_str());
                webkit_script_message_reply_return_value(reply, value);
                g_object_unref(value);
            } else {
                webkit_script_message_reply_return_error_message(reply, answer.text.c_str());
            }
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

private:
    MainThread& main_;
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

}  // namespace

void PageBridge::set_handler(PageHandler handler)
{
    std::lock_guard lock(mutex_);
    // Shared so that handle can copy it under the lock and call it outside, and a later
    // set_handler cannot destroy a handler that is running.
    handler_ = std::make_shared<PageHandler>(std::move(handler));
}

void PageBridge::set_page_check(std::function<bool(const std::string& label)> check)
{
    page_check_ = std::move(check);
}

WebKitUserContentManager* PageBridge::content_manager_for(const std::string& label)
{
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, BRIDGE_HANDLER,
                                                                           nullptr);
    // The Endpoint is deleted by the closure's destroy notify when the handler disconnects or the
    // manager is finalized.
    g_signal_connect_data(
        manager, "script-message-with-reply-received::tamsel", G_CALLBACK(on_message),
        new Endpoint{weak_from_this(), label},
        [](gpointer data, GClosure*) { delete static_cast<Endpoint*>(data); }, GConnectFlags(0));
    return manager;
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                WebKitScriptMessageReply* reply, gpointer data)
{
    auto* endpoint = static_cast<Endpoint*>(data);
    auto bridge = endpoint->bridge.lock();
    if (!bridge) return FALSE;
    bridge->handle(endpoint->label, message, reply);
    return TRUE;
}

void PageBridge::handle(const std::string& label, JSCValue* message,
                        WebKitScriptMessageReply* reply)
{
    if (page_check_ && !page_check_(label)) {
        webkit_script_message_reply_return_error_message(reply, "refused: not a page of Tamsel");
        return;
    }
    // For example, {cmd: "open", args: null} and {cmd: "open"} both become a call to "open" with
    // an empty object as args.
    char* text = jsc_value_to_json(message, 0);
    auto parsed = json::parse_json(text ? text : "");
    g_free(text);
    const json::Value* cmd = parsed && parsed->is_object() ? parsed->find("cmd") : nullptr;
    if (!cmd || !cmd->is_string()) {
        webkit_script_message_reply_return_error_message(reply,
                                                         "invalid: a page message needs a command");
        return;
    }
    PageCall call{cmd->as_string(), json::Value::object(), label};
    if (const json::Value* args = parsed->find("args"); args && !args->is_null()) call.args = *args;

    // Made before the handler check, so with no handler it goes at the end of handle and answers
    // with the dropped-call error.
    auto owed = std::make_shared<OwedReply>(main_, reply, jsc_value_get_context(message));
    std::shared_ptr<PageHandler> handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (!handler) return;  // The owed reply answers as it goes.
    (*handler)(std::move(call), [owed](PageAnswer answer) { owed->settle(std::move(answer)); });
}

}  // namespace tamsel::platform::gtk
