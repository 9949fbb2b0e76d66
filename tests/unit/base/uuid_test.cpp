#include "base/uuid.hpp"

#include <regex>
#include <set>

#include "support/testing.hpp"

namespace tamsel {
namespace {

TEST(Uuid, VersionFourLowerCaseWithHyphensAndUnique)
{
    static const std::regex FORM(
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = new_uuid_v4();
        EXPECT_TRUE(std::regex_match(id, FORM)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace tamsel
