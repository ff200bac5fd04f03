/*
 * Checks both ways of making a UUID string: random ones against a version 4 pattern and for
 * repeats, name-based ones against a fixed result and against malformed namespaces.
 */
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
    // The set drops duplicates, so 100 entries mean that 100 different strings were made.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, NameBasedStringsAreVersion5OfTheNameInTheNamespace) {
    // The DNS namespace of RFC 4122, as other implementations compute it.
    const std::string dns = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
    EXPECT_EQ(Uuid::nameBasedString(dns, "python.org"), "886313E1-3B8A-5372-9B90-0C9AEE199E5D");
    EXPECT_NE(Uuid::nameBasedString(dns, "python.org."), Uuid::nameBasedString(dns, "python.org"));
    EXPECT_EQ(Uuid::nameBasedString("not a uuid", "python.org"), std::nullopt);
    // Cutting the last of 36 characters leaves an almost valid namespace, which must give no
    // result either.
    EXPECT_EQ(Uuid::nameBasedString(dns.substr(0, 35), "python.org"), std::nullopt);
}

}  // namespace
}  // namespace marlet
