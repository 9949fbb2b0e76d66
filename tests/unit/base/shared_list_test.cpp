#include "base/shared_list.hpp"

#include <string>

#include "base/json_parse.hpp"
#include "base/record.hpp"
#include "support/testing.hpp"

namespace tamsel {
namespace {

TEST(SharedList, CopiesShareUntilOneChanges)
{
    SharedList<std::string> a{"x", "y"};
    SharedList<std::string> b = a;
    EXPECT_TRUE(a.same_buffer(b));

    b.edit().back() = "z";
    EXPECT_FALSE(a.same_buffer(b));
    EXPECT_EQ(a.list(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(b.list(), (std::vector<std::string>{"x", "z"}));

    // A list nobody else shares changes in place; equal content compares equal.
    b.push_back("w");
    EXPECT_EQ(b.size(), 3u);
    SharedList<std::string> c{"x", "z", "w"};
    EXPECT_EQ(b, c);
    EXPECT_FALSE(b.same_buffer(c));

    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c.size(), 3u);
}

TEST(SharedList, ReadsAndWritesAsAPlainList)
{
    auto v = json::parse_json(R"(["a", "b"])");
    ASSERT_OK(v);
    auto list = record::from_value<SharedList<std::string>>(*v);
    ASSERT_OK(list);
    EXPECT_EQ(list->list(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(record::to_value(*list), *v);
    EXPECT_FALSE(record::from_value<SharedList<std::string>>(*json::parse_json(R"(["a", 1])")));
}

}  // namespace
}  // namespace tamsel
