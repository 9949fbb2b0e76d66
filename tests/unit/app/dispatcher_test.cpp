/*
 * Tests the Dispatcher with fake commands put into the command table's rows, whose own functions
 * are cleared first. The fixture's runtime only queues tasks, so each test decides when they run
 * and on which thread. The collected replies show whether a command ran inline or as a task, that
 * every call is answered exactly once, even on bad arguments, exceptions or dropped tasks, and how
 * unknown names and window commands are refused. A thread_local counter tells which thread ran a
 * fake.
 */
#include "app/dispatcher.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <thread>

#include "app/page_bridge.hpp"
#include "platform/sim/recording_shell.hpp"
#include "state/data.hpp"
#include "support/invoke_and_wait.hpp"
#include "support/testing.hpp"

namespace tamsel::app {
namespace {

using commands::CommandContext;
using commands::Reply;

// Fake commands: they show which thread they ran on and what they read.
thread_local int ran_here = 0;

// Answers the integer minutes argument as text, so {"minutes": 30} gives "30". A missing or
// non-integer minutes fails with the two-part error whose joined text the tests compare.
Reply echo(CommandContext&, const json::Value& args)
{
    // ran_here is thread_local, so a run on a worker thread leaves the test thread's count at
    // zero.
    ++ran_here;
    const json::Value* minutes = args.find("minutes");
    if (!minutes || minutes->kind() != json::Value::Kind::Int)
        return fail("invalid args `minutes` for command `start_quick_block`",
                    "command start_quick_block missing required key minutes");
    return std::to_string(minutes->as_int());
}

Reply answers_null(CommandContext&, const json::Value&)
{
    ++ran_here;
    return std::string("null");
}

Reply throws(CommandContext&, const json::Value&)
{
    // The exception escapes the command; the tests expect the dispatcher to turn it into the error
    // text "internal: boom".
    throw std::runtime_error("boom");
}

// The tests expect not_in_the_table to be answered as unknown, even though it has a fake here.
const commands::AddedCommand IMPLS[] = {
    {"start_quick_block", echo},
    {"hide_panel", answers_null},
    {"sync_now", throws},
    {"not_in_the_table", answers_null},
};

// The command table's rows with none of its own functions: the fakes fill them.
std::vector<commands::CommandEntry> empty_rows()
{
    std::vector<commands::CommandEntry> rows;
    for (commands::CommandEntry row : commands::command_table()) {
        // Each row is copied and its function cleared, so only the fakes in IMPLS fill rows. A row
        // with no fake, such as get_state, stays without a function and is answered as unknown.
        row.run = nullptr;
        rows.push_back(row);
    }
    return rows;
}

class DispatcherTest : public ::testing::Test {
protected:
    // Members initialize in declaration order, so dir_, state_ and rows_ exist before dispatcher_
    // is built. The runtime given to the dispatcher only appends each task to queued_.
    DispatcherTest()
        : state_(dir_.path(), state::default_data(), false),
          dispatcher_(
              commands(),
              [this](std::function<void()> task) { queued_.push_back(std::move(task)); }, rows_,
              IMPLS)
    {
    }

    CommandContext commands() { return CommandContext{state_, events_, notifier_, api_}; }

    // Dispatches and collects the replies the call produces.
    void call(std::string cmd, json::Value args, std::vector<Reply>& replies)
    {
        dispatcher_.dispatch(PageCall{std::move(cmd), std::move(args), "panel"},
                             [&replies](Reply r) { replies.push_back(std::move(r)); });
    }
    void run_queued()
    {
        // Taking the tasks out first means a task that queues another does not change the vector
        // while it is being iterated. The new task waits for the next call.
        auto tasks = std::move(queued_);
        queued_.clear();
        for (auto& t : tasks) t();
    }

    testing::TempDir dir_;
    state::AppState state_;
    platform::sim::RecordingEvents events_;
    platform::sim::RecordingNotifier notifier_;
    sync::ApiClient api_{"http://127.0.0.1:1"};
    std::vector<std::function<void()>> queued_;
    std::vector<commands::CommandEntry> rows_ = empty_rows();
    Dispatcher dispatcher_;
};

json::Value minutes(int m)
{
    json::Value args = json::Value::object();
    args.push("minutes", m);
    return args;
}

TEST_F(DispatcherTest, TaskCommandRunsOnTheRuntimeAndRepliesOnce)
{
    std::vector<Reply> replies;
    ran_here = 0;
    call("start_quick_block", minutes(30), replies);
    // Nothing has run yet: the dispatcher only started the task.
    EXPECT_TRUE(replies.empty());
    ASSERT_EQ(queued_.size(), 1u);

    // Running the queue on another thread shows where the task ran: the reply arrives, while this
    // thread's ran_here stays at 0.
    std::thread worker([this] { run_queued(); });
    worker.join();
    EXPECT_EQ(ran_here, 0);  // it ran on the worker, not here
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0]);
    EXPECT_EQ(*replies[0], "30");
}

TEST_F(DispatcherTest, InlineCommandRunsBeforeDispatchReturns)
{
    std::vector<Reply> replies;
    ran_here = 0;
    call("hide_panel", json::Value::object(), replies);
    EXPECT_TRUE(queued_.empty());
    EXPECT_EQ(ran_here, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(*replies[0], "null");
}

TEST_F(DispatcherTest, UnknownNamesAreAnsweredNotFoundAtOnce)
{
    // Not in the table, differing in case, or in the table but not built yet.
    for (const char* name : {"no_such_command", "Start_quick_block", "START_QUICK_BLOCK",
                             "not_in_the_table", "get_state", ""}) {
        std::vector<Reply> replies;
        ran_here = 0;
        // The arguments are valid, so any refusal comes from the name alone. ran_here at 0 and an
        // empty queue show that no fake ran and nothing was queued.
        call(name, minutes(30), replies);
        ASSERT_EQ(replies.size(), 1u) << name;
        ASSERT_FALSE(replies[0]) << name;
        EXPECT_EQ(replies[0].error().code, "") << name;
        EXPECT_EQ(replies[0].error().message, command_not_found(name)) << name;
        EXPECT_EQ(ran_here, 0) << name;
    }
    EXPECT_TRUE(queued_.empty());
    // The message uses the name exactly as given, misspelling included.
    EXPECT_EQ(command_not_found("get_sate"), "Command get_sate not found");
}

TEST_F(DispatcherTest, AddedCommandsFillOnlyRowsWithoutAFunction)
{
    // The real table: get_state is built there, hide_panel is the shell's.
    const commands::AddedCommand added[] = {{"get_state", answers_null},
                                            {"hide_panel", answers_null}};
    // The real table keeps its own functions, so the added get_state fake is ignored and the real
    // command answers a Snapshot starting with '{'.
    Dispatcher dispatcher(
        commands(), [this](std::function<void()> task) { queued_.push_back(std::move(task)); },
        commands::command_table(), added);

    ran_here = 0;
    std::vector<Reply> replies;
    dispatcher.dispatch(PageCall{"get_state", json::Value::object(), "panel"},
                        [&replies](Reply r) { replies.push_back(std::move(r)); });
    dispatcher.dispatch(PageCall{"hide_panel", json::Value::object(), "panel"},
                        [&replies](Reply r) { replies.push_back(std::move(r)); });
    // hide_panel already answered inline during dispatch, so its reply comes before get_state's,
    // whose task runs only here.
    run_queued();
    ASSERT_EQ(replies.size(), 2u);
    // hide_panel ran inline, as its row says, before get_state's task.
    EXPECT_EQ(*replies[0], "null");
    ASSERT_TRUE(replies[1]);
    EXPECT_EQ(replies[1]->front(), '{');  // the real Snapshot, not the added fake
    // Only the hide_panel fake ran; get_state's real function does not touch the counter.
    EXPECT_EQ(ran_here, 1);
}

TEST_F(DispatcherTest, CommandErrorsAndFailuresStillAnswerExactlyOnce)
{
    std::vector<Reply> bad_args;
    // An empty object lacks minutes, so echo returns its argument error.
    call("start_quick_block", json::Value::object(), bad_args);
    std::vector<Reply> thrown;
    call("sync_now", json::Value::object(), thrown);
    run_queued();
    ASSERT_EQ(bad_args.size(), 1u);
    EXPECT_EQ(bad_args[0].error().text(),
              "invalid args `minutes` for command `start_quick_block`: command start_quick_block "
              "missing required key minutes");
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0].error().text(), "internal: boom");

    // A task the runtime drops unrun still answers its page.
    std::vector<Reply> dropped;
    call("start_quick_block", minutes(5), dropped);
    // Destroying the queued task unrun still produces exactly one reply, with code "internal".
    queued_.clear();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].error().code, "internal");
}

TEST_F(DispatcherTest, InvokeAndWaitReturnsTheReplyFromTheRuntime)
{
    // A runtime that runs each task on a thread of its own.
    std::vector<std::thread> threads;
    // Each task starts on a thread of its own, so invoke_and_wait has to block until the reply
    // comes from that thread.
    Dispatcher dispatcher(
        commands(),
        [&threads](std::function<void()> task) { threads.emplace_back(std::move(task)); }, rows_,
        IMPLS);
    auto reply =
        testing::invoke_and_wait(dispatcher, PageCall{"start_quick_block", minutes(45), "panel"});
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "45");
    auto unknown =
        testing::invoke_and_wait(dispatcher, PageCall{"nope", json::Value::object(), "panel"});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message, "Command nope not found");
    // Each std::thread must be joined before it is destroyed, or the program terminates.
    for (auto& t : threads) t.join();
}

TEST_F(DispatcherTest, ATableLeftIncompleteIsCaughtWhenBuilt)
{
    // With exactly these names added to the real table, complete() succeeds. Each failing case
    // removes one, adds a misspelling, or adds a name whose row is already built.
    const std::vector<std::string_view> shell_names = {
        "show_panel",        "hide_panel",         "finish_onboarding_window",
        "check_permissions", "request_permission", "nudge_action",
        "quit_app",          "dev_trigger_nudge"};
    auto added_for = [&](std::vector<std::string_view> names) {
        std::vector<commands::AddedCommand> added;
        for (auto name : names) added.push_back({name, answers_null});
        return added;
    };
    auto without = [&](std::string_view name) {
        auto names = shell_names;
        std::erase(names, name);
        return names;
    };
    auto with = [&](std::string_view name) {
        auto names = shell_names;
        names.push_back(name);
        return names;
    };
    struct Case {
        const char* what;
        std::vector<std::string_view> names;
        const char* named;  // null: complete
    };
    const Case cases[] = {
        {"every shell command", shell_names, nullptr},
        {"one missing", without("quit_app"), "quit_app"},
        {"a name in no row", with("quit_ap"), "quit_ap"},
        {"a row built already", with("get_state"), "get_state"},
    };
    for (const Case& c : cases) {
        auto added = added_for(c.names);
        // The runtime drops every task, since complete() needs none of them to run.
        Dispatcher dispatcher(
            commands(), [](std::function<void()>) {}, commands::command_table(), added);
        auto complete = dispatcher.complete();
        if (!c.named) {
            EXPECT_TRUE(complete) << c.what << ": " << complete.error().text();
            continue;
        }
        ASSERT_FALSE(complete) << c.what;
        // The error must name the offending command so a maintainer can find the row.
        EXPECT_NE(complete.error().message.find(c.named), std::string::npos)
            << c.what << ": " << complete.error().text();
    }
}

TEST_F(DispatcherTest, WindowCommandsPassThePermissionTableWithTheCallingWindow)
{
    struct Seen {
        std::string name;
        std::string window;
    };
    std::vector<Seen> seen;
    // The window handler records each call with its calling window, fails plugin:window|hide, and
    // answers "true" to everything else.
    Dispatcher dispatcher(
        commands(), [this](std::function<void()> task) { queued_.push_back(std::move(task)); },
        rows_, IMPLS,
        [&seen](std::string_view name, const json::Value&, std::string_view window) -> Reply {
            seen.push_back({std::string(name), std::string(window)});
            if (name == "plugin:window|hide") return tl::unexpected(make_error("", "no window"));
            return std::string("true");
        });
    struct Case {
        const char* cmd;
        const char* window;
        PageAnswer answer;
    };
    // The permission table allows is_visible from banner and hide from panel. It refuses
    // is_visible from elsewhere and maximize from panel before the handler is reached, so only two
    // calls are recorded.
    const Case cases[] = {
        {"plugin:window|is_visible", "banner", {true, "true"}},
        {"plugin:window|hide", "panel", {false, "no window"}},
        {"plugin:window|is_visible",
         "elsewhere",
         {false, "Command plugin:window|is_visible not allowed by ACL"}},
        {"plugin:window|maximize",
         "panel",
         {false, "Command plugin:window|maximize not allowed by ACL"}},
        {"hide_panel", "panel", {true, "null"}},
        {"start_quick_block",
         "panel",
         {false,
          "invalid args `minutes` for command `start_quick_block`: command "
          "start_quick_block missing required key minutes"}},
        {"no_such_command", "panel", {false, "Command no_such_command not found"}},
    };
    for (const Case& c : cases) {
        std::vector<PageAnswer> answers;
        answer_page_call(dispatcher, PageCall{c.cmd, json::Value::object(), c.window},
                         [&answers](PageAnswer a) { answers.push_back(std::move(a)); });
        // Queued commands such as start_quick_block answer only when their task runs, so the queue
        // runs before the single answer is checked.
        run_queued();
        ASSERT_EQ(answers.size(), 1u) << c.cmd;
        EXPECT_EQ(answers[0], c.answer) << c.cmd << " from " << c.window;
    }
    // Only the permitted calls reached the windows, each with its calling window.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "plugin:window|is_visible");
    EXPECT_EQ(seen[0].window, "banner");
    EXPECT_EQ(seen[1].window, "panel");

    // Without window commands, the framework's names are unknown ones.
    std::vector<Reply> replies;
    // The fixture's dispatcher_ was built without a window handler.
    call("plugin:window|is_visible", json::Value::object(), replies);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_FALSE(replies[0]);
    EXPECT_EQ(replies[0].error().message, "Command plugin:window|is_visible not found");
}

}  // namespace
}  // namespace tamsel::app
