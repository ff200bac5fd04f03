#include "foundation/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace marlet {
namespace {

TEST(Uuid, RandomStringsAreCanonicalUpperCaseVersion4AndDistinct) {
    const std::regex canonical(
        "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string uuid = Uuid::randomString();
        EXPECT_TRUE(std::regex_match(uuid, canonical)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace marlet
