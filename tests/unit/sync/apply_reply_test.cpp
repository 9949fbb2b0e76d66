/*
 * Checks how a sync reply is folded into local Data: apply_sync_reply takes the changes that were
 * sent, the changes received and the refusals, updates tasks, lists, locks, lifetime blocks, the
 * pending queue and last_error, and returns notices for the user. The helpers build tasks in the
 * default list that differ only in id, title and stamp, wrap them as Change records stamped with
 * the task's updated_at, and start from default_data so the default list exists. apply_user is
 * checked separately for copying a User into the account.
 */
#include "sync/apply_reply.hpp"

#include "base/record.hpp"
#include "state/change_queue.hpp"
#include "state/tasks.hpp"
#include "support/testing.hpp"

namespace tamsel::sync {
namespace {

using state::Change;
using state::Data;

// Every field but id, title and updated_at is fixed, so the tests vary only what the merge
// compares.
state::Task task(const std::string& id, const std::string& title, const std::string& stamp)
{
    return state::Task{id,     std::string(state::DEFAULT_LIST_ID),
                       title,  25,
                       {},     {},
                       "open", 0,
                       stamp};
}

// The change carries the whole task as a value and uses its updated_at as the change stamp, which
// the newer-edit rule compares.
Change task_change(const state::Task& t, bool deleted = false)
{
    return Change{"task", t.id, record::to_value(t), t.updated_at, deleted};
}

Data with_tasks(std::initializer_list<state::Task> tasks)
{
    Data d = state::default_data();
    d.tasks = tasks;
    return d;
}

// sent_b leaves the queue because it was sent, while the queued "a" at 10:00:02 outlives the sent
// "a" at 10:00:01; the received "a" from 09:00:00 is older than the local A2, so the title stays
// A2.
TEST(ApplySyncReply, SentChangesLeaveTheQueueButNewerEditsStay)
{
    Data d = with_tasks({task("a", "A2", "2026-03-01T10:00:02.000Z")});
    Change sent_a = task_change(task("a", "A1", "2026-03-01T10:00:01.000Z"));
    Change sent_b = task_change(task("b", "B", "2026-03-01T10:00:01.000Z"));
    // "a" was edited again while the request was in flight.
    d.pending = {sent_b, task_change(d.tasks[0])};
    // The server echoes an older "a" from another device: the local edit wins.
    Change older_a = task_change(task("a", "A0", "2026-03-01T09:00:00.000Z"));
    auto notices = apply_sync_reply(d, {sent_a, sent_b}, {older_a}, {});
    EXPECT_TRUE(notices.empty());
    ASSERT_EQ(d.pending.size(), 1u);
    EXPECT_EQ(d.pending[0].updated_at, "2026-03-01T10:00:02.000Z");
    EXPECT_EQ(d.tasks.at(0).title, "A2");
}

// The received set mixes an unknown kind, a task whose data is a string, a deletion and a lifetime
// block; applying it twice must leave the same Data, compared whole with ==.
TEST(ApplySyncReply, TheSameReplyTwiceGivesTheSameState)
{
    Data d = with_tasks({task("a", "A", "2026-03-01T10:00:00.000Z")});
    d.pending = {task_change(d.tasks[0])};
    auto sent = d.pending;
    std::vector<Change> received = {
        task_change(task("b", "B", "2026-03-01T10:00:00.000Z")),
        task_change(task("a", "A", "2026-03-01T10:00:00.000Z"), true),
        Change{"lifetime", "l1",
               record::to_value(state::LifetimeBlock{"l1", "x.com", "2026-03-01T10:00:00.000Z"}),
               "2026-03-01T10:00:00.000Z", false},
        Change{"mystery", "m", json::Value(), "2026-03-01T10:00:00.000Z", false},
        Change{"task", "bad", json::Value("not a task"), "2026-03-01T10:00:00.000Z", false},
    };
    std::vector<Rejected> rejected = {{"alarm", "al", "nope", ""}};
    apply_sync_reply(d, sent, received, rejected);
    Data once = d;
    apply_sync_reply(d, sent, received, rejected);
    EXPECT_EQ(d, once);
    ASSERT_EQ(d.tasks.size(), 1u);
    // The received deletion of "a" removes it even though its stamp equals the local one, leaving
    // only "b".
    EXPECT_EQ(d.tasks[0].id, "b");
    EXPECT_EQ(d.lifetime.size(), 1u);
}

// Deleting the last list brings back the default list under DEFAULT_LIST_ID; the stored "weird"
// lock and the received "focus-ish" lock both end up with kind "quick"; a second lifetime block
// for x.com under another id is dropped, and the deletion of l1 is ignored.
TEST(ApplySyncReply, KindRules)
{
    Data d = state::default_data();
    std::string list_id = d.lists.at(0).id;
    d.locks = {state::Lock{"old", "weird", "2026-03-01T10:00:00.000Z", "2026-03-01T11:00:00.000Z",
                           {}, "2026-03-01T10:00:00.000Z"}};
    d.lifetime = {state::LifetimeBlock{"l1", "x.com", "2026-03-01T10:00:00.000Z"}};
    state::Lock received_lock{"new", "focus-ish", "2026-03-01T10:00:00.000Z",
                              "2026-03-01T11:00:00.000Z", {}, "2026-03-01T10:00:00.000Z"};
    std::vector<Change> received = {
        // The last list deleted: the default list comes back.
        Change{"list", list_id, json::Value(), "2026-03-01T10:00:00.000Z", true},
        Change{"lock", "new", record::to_value(received_lock), "2026-03-01T10:00:00.000Z", false},
        // Same domain, other id: ignored; a deletion of a lifetime block too.
        Change{"lifetime", "l2",
               record::to_value(state::LifetimeBlock{"l2", "x.com", "2026-03-02T10:00:00.000Z"}),
               "2026-03-02T10:00:00.000Z", false},
        Change{"lifetime", "l1", json::Value(), "2026-03-02T10:00:00.000Z", true},
    };
    apply_sync_reply(d, {}, received, {});
    ASSERT_EQ(d.lists.size(), 1u);
    EXPECT_EQ(d.lists[0].id, state::DEFAULT_LIST_ID);
    ASSERT_EQ(d.locks.size(), 2u);
    EXPECT_EQ(d.locks[0].kind, "quick");
    EXPECT_EQ(d.locks[1].kind, "quick");
    ASSERT_EQ(d.lifetime.size(), 1u);
    EXPECT_EQ(d.lifetime[0].id, "l1");
}

// Refused "a" was not in the reply, so the local task is removed; refused "b" came back from the
// server, so the server copy replaces it; both refused changes leave the queue.
TEST(ApplySyncReply, RefusalsUndoTheLocalRecordUnlessTheServerSentIt)
{
    Data d = with_tasks({task("a", "A", "2026-03-01T10:00:00.000Z"),
                         task("b", "B", "2026-03-01T10:00:00.000Z")});
    d.pending = {task_change(d.tasks[0]), task_change(d.tasks[1])};
    auto server_b = task("b", "B from server", "2026-03-01T11:00:00.000Z");
    std::vector<Rejected> rejected = {{"task", "a", "today_locked", "Today is locked."},
                                      {"task", "b", "stale", ""}};
    auto notices = apply_sync_reply(d, {}, {task_change(server_b)}, rejected);
    // A notice is the refusal's message, or its code when the message is empty, and last_error
    // holds the last notice.
    EXPECT_EQ(notices, (std::vector<std::string>{"Today is locked.", "stale"}));
    EXPECT_EQ(d.last_error, "stale");
    ASSERT_EQ(d.tasks.size(), 1u);
    EXPECT_EQ(d.tasks[0].title, "B from server");
    EXPECT_TRUE(d.pending.empty());

    // A refusal of the only list keeps it; a reply without refusals clears the error.
    apply_sync_reply(d, {}, {}, {{"list", std::string(state::DEFAULT_LIST_ID), "x", "y"}});
    EXPECT_EQ(d.lists.size(), 1u);
    EXPECT_EQ(d.last_error, "x: y");
    apply_sync_reply(d, {}, {}, {});
    EXPECT_EQ(d.last_error, std::nullopt);
}

// Copies id, email and balance into the account, stores an empty name as none, and leaves
// signed_in false.
TEST(ApplyUser, CopiesTheUserAndStoresAnEmptyNameAsNone)
{
    Data d = state::default_data();
    apply_user(d, User{"u1", "a@b.c", std::string(""), 250, 3});
    EXPECT_EQ(d.account.user_id, "u1");
    EXPECT_EQ(d.account.email, "a@b.c");
    EXPECT_EQ(d.account.name, std::nullopt);
    EXPECT_EQ(d.account.balance_cents, 250);
    EXPECT_FALSE(d.account.signed_in);
    apply_user(d, User{"u1", "a@b.c", std::string("Ann"), 0, 0});
    EXPECT_EQ(d.account.name, "Ann");
}

}  // namespace
}  // namespace tamsel::sync
