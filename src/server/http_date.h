#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marlet {

// HTTP's dates ("Sun, 06 Nov 1994 08:49:37 GMT"), in seconds since 1970 (UTC). Written by hand:
// strftime and strptime follow the process's locale, which the desktop host takes from the
// environment, while HTTP's day and month names are always English.
class HttpDate {
  public:
    // The preferred form, IMF-fixdate.
    static std::string format(std::int64_t seconds);
    // Any of the three forms a recipient must accept: IMF-fixdate, RFC 850 ("Sunday,
    // 06-Nov-94 08:49:37 GMT") and asctime ("Sun Nov  6 08:49:37 1994"). None for anything
    // else, an impossible date included.
    static std::optional<std::int64_t> parse(std::string_view text);
};

}  // namespace marlet
