#include "server/one_time_resources.h"

#include <gtest/gtest.h>

#include <set>

namespace marlet {
namespace {

using std::chrono::seconds;

std::shared_ptr<const Bytes> shared(Bytes bytes) {
    return std::make_shared<const Bytes>(std::move(bytes));
}
using std::chrono::steady_clock;

Bytes taken(const std::optional<SharedBytesSource>& source) {
    return *std::get<std::shared_ptr<const Bytes>>(source.value());
}

TEST(OneTimeResourcesTest, NamesAreRandomHexAndEachIsTakenOnce) {
    OneTimeResources resources;
    std::set<std::string> paths;
    for (int i = 0; i < 200; i++) {
        const std::string path = *resources.add(shared(Bytes{static_cast<std::uint8_t>(i)}));
        ASSERT_TRUE(path.starts_with(OneTimeResources::kPathPrefix)) << path;
        const std::string name = path.substr(OneTimeResources::kPathPrefix.size());
        EXPECT_EQ(name.size(), 32U);
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), 200U);
    const std::string path = *resources.add(shared(Bytes{7, 8}));
    EXPECT_EQ(resources.take(path.substr(1)), std::nullopt) << "not a path of the prefix";
    EXPECT_EQ(taken(resources.take(path)), (Bytes{7, 8}));
    EXPECT_EQ(resources.take(path), std::nullopt);
    EXPECT_EQ(resources.size(), 200U);
}

TEST(OneTimeResourcesTest, ForgetsWhatIsNotTakenWithinItsLifetime) {
    steady_clock::time_point now{};
    OneTimeResources resources([&now] { return now; });
    const std::string early = *resources.add(shared(Bytes(1000)));
    now += OneTimeResources::kLifetime / 2;
    const std::string later = *resources.add(shared(Bytes(1000)));
    now += OneTimeResources::kLifetime / 2;
    EXPECT_EQ(resources.take(early), std::nullopt);
    EXPECT_EQ(resources.size(), 1U);
    now += OneTimeResources::kLifetime / 2 - seconds(1);
    EXPECT_NE(resources.take(later), std::nullopt);

    resources.add(shared(Bytes(1000)));
    now += OneTimeResources::kLifetime;
    resources.forgetExpired();
    EXPECT_EQ(resources.size(), 0U);
}

}  // namespace
}  // namespace marlet
