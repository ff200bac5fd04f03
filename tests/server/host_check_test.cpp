/*
 * Checks which Host header values are accepted by a server on a given port, once for 8080 and once
 * for 80, where the port may be left out.
 */
#include "server/host_check.h"

#include <gtest/gtest.h>

namespace marlet {
namespace {

TEST(HostCheck, AcceptsOnlyLoopbackNamesWithTheServersPort) {
    const HostCheck check(8080);
    // Letter case in the name does not matter, but the port must be written exactly, so a leading
    // zero or a trailing space is refused. The IPv6 address needs its brackets.
    const std::pair<std::optional<std::string_view>, bool> cases[] = {
        {"localhost:8080", true},     {"LocalHost:8080", true},
        {"127.0.0.1:8080", true},     {"[::1]:8080", true},
        {"localhost", false},  // means port 80
        {"localhost:8081", false},    {"localhost:08080", false},
        {"evil.example:8080", false}, {"localhost.evil.example:8080", false},
        {"127.0.0.2:8080", false},    {"::1:8080", false},
        {"localhost:8080 ", false},   {"", false},
        {std::nullopt, false},
    };
    for (const auto& [host, allowed] : cases) {
        EXPECT_EQ(check.allows(host), allowed) << (host ? *host : "(none)");
    }
}

TEST(HostCheck, ThePortMayBeLeftOutOnlyOnTheDefaultPort) {
    const HostCheck check(80);
    EXPECT_TRUE(check.allows("localhost"));
    EXPECT_TRUE(check.allows("[::1]"));
    EXPECT_TRUE(check.allows("127.0.0.1:80"));
    EXPECT_FALSE(check.allows("example.com"));
}

}  // namespace
}  // namespace marlet
