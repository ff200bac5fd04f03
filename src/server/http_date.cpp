/*
 * Converts between HTTP date text and seconds since 1970 with chrono's calendar types. Parsing
 * gives each accepted form its own Cursor over the full text, so a failed attempt does not disturb
 * the next. Steps are chained without checks in between, and one atEnd call tells whether the
 * whole text fitted the form. secondsOf then applies the same range checks to whichever form
 * matched.
 */
#include "server/http_date.h"

#include <fmt/format.h>

#include <array>
#include <chrono>

namespace marlet {
namespace {

using namespace std::chrono;

// Order matters: format indexes this table with weekday's c_encoding, in which Sunday is 0.
constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
// Indexes start at 0 while chrono's months start at 1, so format subtracts 1 and secondsOf adds it
// back.
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads the text from left to right; every step fails once one has failed.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && text_.empty(); }

    Cursor& literal(std::string_view expected) {
        ok_ = ok_ && text_.starts_with(expected);
        if (ok_) {
            text_.remove_prefix(expected.size());
        }
        return *this;
    }

    // Exactly `width` digits; with a leading space allowed in place of the first one.
    Cursor& digits(std::size_t width, int& value, bool leadingSpace = false) {
        value = 0;
        ok_ = ok_ && text_.size() >= width;
        for (std::size_t i = 0; ok_ && i < width; ++i) {
            const char c = text_[i];
            // The space takes up one of the places and counts as a zero, so " 6" reads as 6.
            if (c == ' ' && i == 0 && leadingSpace) {
                continue;
            }
            // A character that is no digit still enters the value before the loop stops, so the
            // value means something only while ok_ holds.
            ok_ = c >= '0' && c <= '9';
            value = value * 10 + (c - '0');
        }
        if (ok_) {
            text_.remove_prefix(width);
        }
        return *this;
    }

    template <std::size_t N>
    Cursor& oneOf(const std::array<std::string_view, N>& names, int& index) {
        // The first name that fits wins, even inside a longer word: with kDays, "Sunday" matches
        // "Sun", and it is the literal ", " after it that rejects the text.
        for (std::size_t i = 0; ok_ && i < N; ++i) {
            if (text_.starts_with(names[i])) {
                text_.remove_prefix(names[i].size());
                index = static_cast<int>(i);
                return *this;
            }
        }
        ok_ = false;
        return *this;
    }

    Cursor& time(int& hour, int& minute, int& second) {
        return digits(2, hour).literal(":").digits(2, minute).literal(":").digits(2, second);
    }

  private:
    std::string_view text_;
    bool ok_ = true;
};

std::optional<std::int64_t> secondsOf(int year, int month, int day, int hour, int minute,
                                      int second) {
    // Building an impossible date such as 31 February does not normalise it into March; ok()
    // reports it below.
    const year_month_day date{std::chrono::year(year),
                              std::chrono::month(static_cast<unsigned>(month + 1)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // A leap second (60) is allowed by the grammar; it counts as the next second.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    // The time is added as durations, so 23:59:60 carries over into midnight of the next day. The
    // sum is in seconds, its finest unit, and count() needs no conversion.
    const auto at = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    return at.time_since_epoch().count();
}

}  // namespace

std::string HttpDate::format(std::int64_t secondsSinceEpoch) {
    const sys_seconds at{seconds(secondsSinceEpoch)};
    // Rounding down rather than towards zero keeps the time of day non-negative before 1970: -1
    // gives 31 December 1969, 23:59:59.
    const sys_days day = floor<days>(at);
    const year_month_day date(day);
    const hh_mm_ss time(at - day);
    return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", kDays[weekday(day).c_encoding()],
                       static_cast<unsigned>(date.day()),
                       kMonths[static_cast<unsigned>(date.month()) - 1],
                       static_cast<int>(date.year()), time.hours().count(), time.minutes().count(),
                       time.seconds().count());
}

std::optional<std::int64_t> HttpDate::parse(std::string_view text) {
    // The attempts share these variables; the form that matches has overwritten each of them. The
    // weekday only has to be a known name, as the result is computed from the other fields.
    int weekdayIndex = 0, day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT".
    Cursor fixdate(text);
    fixdate.oneOf(kDays, weekdayIndex).literal(", ").digits(2, day).literal(" ");
    fixdate.oneOf(kMonths, month).literal(" ").digits(4, year).literal(" ");
    fixdate.time(hour, minute, second).literal(" GMT");
    if (fixdate.atEnd()) {
        return secondsOf(year, month, day, hour, minute, second);
    }
    // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year from 70 is of the 1900s.
    Cursor rfc850(text);
    rfc850.oneOf(kLongDays, weekdayIndex).literal(", ").digits(2, day).literal("-");
    rfc850.oneOf(kMonths, month).literal("-").digits(2, year).literal(" ");
    rfc850.time(hour, minute, second).literal(" GMT");
    if (rfc850.atEnd()) {
        // So 94 becomes 1994 and 69 becomes 2069.
        return secondsOf(year + (year < 70 ? 2000 : 1900), month, day, hour, minute, second);
    }
    // asctime: "Sun Nov  6 08:49:37 1994".
    Cursor asctime(text);
    asctime.oneOf(kDays, weekdayIndex).literal(" ").oneOf(kMonths, month).literal(" ");
    // The day may be padded with a space or a zero, so " 6" and "06" both read as 6. This form
    // names no zone, and its time is taken as UTC like the others.
    asctime.digits(2, day, true).literal(" ").time(hour, minute, second).literal(" ");
    asctime.digits(4, year);
    if (asctime.atEnd()) {
        return secondsOf(year, month, day, hour, minute, second);
    }
    return std::nullopt;
}

}  // namespace marlet
