/*
 * Checks that HttpDate turns the date texts of HTTP into seconds since 1970 and back. Parsing is
 * tried on a table of accepted and refused texts, then formatting on fixed values and by a round
 * trip.
 */
#include "server/http_date.h"

#include <gtest/gtest.h>

namespace marlet {
namespace {

constexpr std::int64_t kNov6th1994 = 784111777;  // 08:49:37 UTC

TEST(HttpDate, ReadsTheThreeFormsARecipientMustAccept) {
    const struct {
        const char* text;
        // None means the text is refused; zero cannot say so because it is a valid date, the epoch
        // itself. Two-digit years 94 and 00 read as 1994 and 2000, and 30 February is refused
        // instead of rolling into March.
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", kNov6th1994},
        {"Sunday, 06-Nov-94 08:49:37 GMT", kNov6th1994},
        {"Sun Nov  6 08:49:37 1994", kNov6th1994},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Tue, 29 Feb 2028 23:59:59 GMT", 1835481599},
        {"Saturday, 01-Jan-00 00:00:00 GMT", 946684800},
        {"Wed, 30 Feb 2022 00:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT ", std::nullopt},
        {"sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        {"784111777", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HttpDate::parse(c.text), c.seconds) << c.text;
    }
}

TEST(HttpDate, WritesTheFixedFormThatItReadsBack) {
    EXPECT_EQ(HttpDate::format(kNov6th1994), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(HttpDate::format(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    // The last value is the final second of 2099.
    for (std::int64_t seconds : {std::int64_t{0}, kNov6th1994, std::int64_t{4102444799}}) {
        EXPECT_EQ(HttpDate::parse(HttpDate::format(seconds)), seconds);
    }
}

}  // namespace
}  // namespace marlet
