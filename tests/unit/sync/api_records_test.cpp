/*
 * Checks how sync API records are read from JSON: which keys are required, which may be absent and
 * take a default, and which refuse null, a wrong type or a repeated key. Each test feeds literal
 * JSON through read_text into one record type and checks the fields or the failure. The
 * decide_reply cases check how an HTTP status and body become either a record or an ApiError.
 */
#include "sync/api_records.hpp"

#include "base/json_parse.hpp"
#include "support/testing.hpp"
#include "sync/api_client.hpp"

namespace tamsel::sync {
namespace {

// Parses first and returns a parse error unchanged, so a failing case cannot show whether the JSON
// or the record rejected it.
template <typename T>
Result<T> read_text(std::string_view text)
{
    auto v = json::parse_json(text);
    if (!v) return tl::unexpected(v.error());
    return record::from_value<T>(*v);
}

// The bare text carries an unknown "plan" key and still reads, so keys the record does not name
// are skipped.
TEST(ApiRecords, UserKeysRequiredAbsentAndDefaulted)
{
    auto bare = read_text<User>(R"({"id": "u1", "email": "a@b.c", "plan": "pro"})");
    ASSERT_OK(bare);
    EXPECT_FALSE(bare->name.has_value());
    EXPECT_EQ(bare->balance_cents, 0);
    EXPECT_EQ(bare->streak, 0);

    auto full = read_text<User>(
        R"({"id": "u1", "email": "a@b.c", "name": "", "balance_cents": -250, "streak": 3})");
    ASSERT_OK(full);
    // An empty name stays an engaged optional holding "", unlike apply_user, which turns it into
    // no name.
    EXPECT_EQ(full->name, std::optional<std::string>(""));
    EXPECT_EQ(full->balance_cents, -250);

    // Null is accepted only for the optional name; the defaulted counters refuse null and 1.5, id
    // is required and may not be null, and a repeated email key fails the whole record.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {R"({"id": "u1", "email": "a@b.c", "name": null})", true},
        {R"({"id": "u1", "email": "a@b.c", "balance_cents": null})", false},
        {R"({"id": "u1", "email": "a@b.c", "streak": null})", false},
        {R"({"id": "u1", "email": "a@b.c", "balance_cents": 1.5})", false},
        {R"({"id": null, "email": "a@b.c"})", false},
        {R"({"email": "a@b.c"})", false},
        {R"({"id": "u1", "email": "a@b.c", "email": "d@e.f"})", false},
    };
    // The text is streamed into the failure message so a broken case names itself.
    for (const auto& c : cases) EXPECT_EQ(read_text<User>(c.text).has_value(), c.ok) << c.text;
}

// server_time is the one required key; changes and rejected default to empty lists when absent,
// but null for either fails.
TEST(ApiRecords, SyncReplyListsDefaultToEmptyAndTheTimeIsRequired)
{
    auto only_time = read_text<SyncResp>(R"({"server_time": "2026-03-01T08:30:00Z"})");
    ASSERT_OK(only_time);
    EXPECT_TRUE(only_time->changes.empty());
    EXPECT_TRUE(only_time->rejected.empty());

    auto rejected = read_text<SyncResp>(
        R"({"server_time": "t", "rejected": [{"kind": "task", "id": "t1", "code": "today_locked"}]})");
    ASSERT_OK(rejected);
    ASSERT_EQ(rejected->rejected.size(), 1u);
    // A refusal without a message reads with message "".
    EXPECT_EQ(rejected->rejected[0].message, "");

    auto changes = read_text<SyncResp>(
        R"({"server_time": "t", "changes": [{"kind": "task", "id": "t1", "data": null,)"
        R"( "updated_at": "u", "deleted": true}]})");
    ASSERT_OK(changes);
    ASSERT_EQ(changes->changes.size(), 1u);
    EXPECT_TRUE(changes->changes[0].deleted);
    // data may be null on a change; here it comes with deleted set, and the null value is kept as
    // is.
    EXPECT_TRUE(changes->changes[0].data.is_null());

    // One bad element makes the whole reply unreadable: these lists are not lenient.
    EXPECT_FALSE(read_text<SyncResp>(
        R"({"server_time": "t", "changes": [{"kind": "task", "id": "t1", "data": 1}]})"));
    // A refusal holding only kind fails because id and code are required.
    EXPECT_FALSE(read_text<SyncResp>(R"({"server_time": "t", "rejected": [{"kind": "task"}]})"));
    EXPECT_FALSE(read_text<SyncResp>(R"({"server_time": "t", "changes": null})"));
    EXPECT_FALSE(read_text<SyncResp>(R"({"server_time": null})"));

    // The body wraps the record under "data"; a record that does not read gives the generic
    // invalid error carrying the status, here 200.
    auto missing_time = decide_reply<SyncResp>(200, R"({"data": {"changes": []}})");
    ASSERT_FALSE(missing_time);
    EXPECT_EQ(missing_time.error(),
              (ApiError{"invalid", "Unexpected reply from Tamsel (HTTP 200).", 200}));
}

// version may be any JSON value and is kept as text: numbers and null keep their literal text, a
// string loses its quotes, and an object is written compactly with its keys sorted, so {"b":…,
// "a":…} becomes {"a":true,"b":[1,2]}.
TEST(ApiRecords, AdultListKeepsItsVersionAsText)
{
    struct Case {
        const char* version;
        const char* text;
    } cases[] = {
        {"7", "7"},
        {"null", "null"},
        {R"("2026-03")", "2026-03"},
        {R"({"b": [1, 2], "a": true})", R"({"a":true,"b":[1,2]})"},
    };
    for (const auto& c : cases) {
        // The doubled braces are fmt escapes for literal { and }, so the text is {"version":
        // <case>}.
        auto list = read_text<AdultList>(fmt::format(R"({{"version": {}}})", c.version));
        ASSERT_OK(list);
        EXPECT_EQ(list->version.text, c.text) << c.version;
        EXPECT_TRUE(list->domains.empty());
    }
    auto with_domains = read_text<AdultList>(R"({"version": 1, "domains": ["a.test", "b.test"]})");
    ASSERT_OK(with_domains);
    EXPECT_EQ(with_domains->domains, (std::vector<std::string>{"a.test", "b.test"}));
    // version is required, and domains may be absent but not null.
    EXPECT_FALSE(read_text<AdultList>(R"({"domains": []})"));
    EXPECT_FALSE(read_text<AdultList>(R"({"version": 1, "domains": null})"));
}

// An error body with a code but no message falls back to the generic text with the status, not to
// the code.
TEST(ApiRecords, ErrorBodyWithoutMessageFallsBackToTheStatus)
{
    auto r = decide_reply<UrlResp>(404, R"({"error": {"code": "not_found"}})");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (ApiError{"invalid", "Unexpected reply from Tamsel (HTTP 404).", 404}));
    // A successful status does not help when the data does not read: a token alone is not an
    // AuthResp.
    auto auth = decide_reply<AuthResp>(200, R"({"data": {"token": "t"}})");
    ASSERT_FALSE(auth);
    EXPECT_EQ(auth.error().code, "invalid");
}

// EndEarlyResp reads from an object or from a positional array [balance_cents, wait_until]; either
// form needs both values.
TEST(ApiRecords, EndEarlyReplyNeedsBothFields)
{
    auto object = read_text<EndEarlyResp>(R"({"balance_cents": 150, "wait_until": "w"})");
    ASSERT_OK(object);
    EXPECT_EQ(object->balance_cents, 150);
    auto array = read_text<EndEarlyResp>(R"([50, "w"])");
    ASSERT_OK(array);
    EXPECT_EQ(array->wait_until, "w");
    EXPECT_FALSE(read_text<EndEarlyResp>(R"({"balance_cents": 150})"));
    EXPECT_FALSE(read_text<EndEarlyResp>(R"([50])"));
    auto text = read_text<EndEarlyResp>(R"("ok")");
    ASSERT_FALSE(text);
    // Reading a bare string fails with a message that names the record type.
    EXPECT_NE(text.error().message.find("struct EndEarlyResp"), std::string::npos);
}

// Writing back follows the record's own field order, not the input's: balance_cents before ledger,
// and each entry as id, kind, amount_cents, note, created_at, with the defaulted note written as
// "".
TEST(ApiRecords, BalanceLedgerReadsAndWritesBackInItsOrder)
{
    auto ledger = read_text<BalanceLedger>(
        R"({"ledger": [{"created_at": "c", "amount_cents": -100, "kind": "END_EARLY", "id": "e1"}],)"
        R"( "balance_cents": 400})");
    ASSERT_OK(ledger);
    ASSERT_EQ(ledger->ledger.size(), 1u);
    EXPECT_EQ(ledger->ledger[0].note, "");
    EXPECT_EQ(record::to_compact_text(*ledger),
              R"({"balance_cents":400,"ledger":[{"id":"e1","kind":"END_EARLY",)"
              R"("amount_cents":-100,"note":"","created_at":"c"}]})");

    auto empty = read_text<BalanceLedger>(R"({"balance_cents": 0})");
    ASSERT_OK(empty);
    EXPECT_TRUE(empty->ledger.empty());
    // balance_cents is required, and so is created_at on each entry, since that is the only key
    // the refused entry lacks.
    EXPECT_FALSE(read_text<BalanceLedger>(R"({"ledger": []})"));
    EXPECT_FALSE(read_text<BalanceLedger>(
        R"({"balance_cents": 0, "ledger": [{"id": "e1", "kind": "TOPUP", "amount_cents": 1}]})"));
}

}  // namespace
}  // namespace tamsel::sync
