/*
 * Checks the session token file and signing out. Session::store writes through session.tmp and
 * then puts it in place as session, with mode 0600 and a directory it creates as 0700. token reads
 * the file back, and remove deletes it, also when it is already gone. sign_out deletes the file,
 * clears the account and the pending queue, and saves the state.
 */
#include "sync/session.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "state/store.hpp"
#include "support/testing.hpp"

namespace tamsel::sync {
namespace {

using state::AppState;
using state::Change;
using state::Data;
using testing::TempDir;

// lstat reads a link's own mode rather than its target's, and the mask keeps only the permission
// and special bits.
mode_t mode_of(const std::filesystem::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(Session, StoreWritesTheTokenPrivatelyAndReadsItBack)
{
    TempDir tmp;
    std::filesystem::path dir = tmp.path() / "new" / "data";
    Session session(dir);
    EXPECT_EQ(session.token(), std::nullopt);
    ASSERT_OK(session.store("tok-1"));
    EXPECT_EQ(testing::read_file(dir / "session"), "tok-1");
    EXPECT_EQ(mode_of(dir / "session"), 0600u);
    EXPECT_EQ(mode_of(dir), 0700u);  // created here, so private
    EXPECT_FALSE(std::filesystem::exists(dir / "session.tmp"));
    ASSERT_OK(session.store("tok-2"));
    EXPECT_EQ(session.token(), "tok-2");
    session.remove();
    EXPECT_EQ(session.token(), std::nullopt);
    session.remove();  // already gone: no failure
}

// A symlink planted at session.tmp is replaced instead of followed, so its target keeps its
// contents.
TEST(Session, APlantedLinkIsReplacedNotWrittenThrough)
{
    TempDir tmp;
    std::filesystem::path victim = tmp.path() / "victim";
    testing::write_file(victim, "keep me");
    std::filesystem::create_symlink(victim, tmp.path() / "session.tmp");
    ASSERT_OK(Session(tmp.path()).store("tok-1"));
    EXPECT_EQ(testing::read_file(victim), "keep me");
    EXPECT_EQ(read_session_token(tmp.path()), "tok-1");
}

// A non-empty directory at session.tmp makes store fail with an error naming that path, and the
// session file from the earlier store stays untouched.
TEST(Session, AFailedStoreKeepsTheOldToken)
{
    TempDir tmp;
    Session session(tmp.path());
    ASSERT_OK(session.store("old"));
    // A directory in the temporary file's place cannot be replaced (even by root).
    std::filesystem::create_directories(tmp.path() / "session.tmp" / "inside");
    auto stored = session.store("new");
    ASSERT_FALSE(stored);
    EXPECT_NE(stored.error().text().find("session.tmp"), std::string::npos)
        << stored.error().text();
    EXPECT_EQ(session.token(), "old");
}

// The account balance is reset to 0 while local_balance_cents keeps 300; load_state shows the
// change was written to disk, and a second call without a session file still succeeds.
TEST(SignOut, ForgetsTheAccountAndTheQueue)
{
    TempDir tmp;
    Data d = state::default_data();
    d.account.signed_in = true;
    d.account.email = "a@example.com";
    d.account.balance_cents = 500;
    d.local_balance_cents = 300;
    d.pending.push_back(Change{"task", "a", json::Value(), "t", false});
    AppState state(tmp.path(), d, false);
    testing::write_file(tmp.path() / "session", "token");

    sign_out(state);
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "session"));
    Data saved = state::load_state(tmp.path());
    EXPECT_FALSE(saved.account.signed_in);
    EXPECT_FALSE(saved.account.email.has_value());
    EXPECT_EQ(saved.account.balance_cents, 0);
    EXPECT_EQ(saved.local_balance_cents, 300);
    EXPECT_TRUE(saved.pending.empty());
    sign_out(state);  // no session file: still fine
    EXPECT_FALSE(state.lock_data()->account.signed_in);
}

}  // namespace
}  // namespace tamsel::sync
