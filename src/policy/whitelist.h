#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "policy/pattern_index.h"
#include "policy/whitelist_pattern.h"

namespace marlet {

class Url;

// An ordered list of URL patterns with the schemes the list permits. Built once from the
// entries of the configuration file, then only queried (on the main thread).
class MLTWhitelist {
  public:
    // Starts empty (allowing no URL) and adds each entry in order.
    explicit MLTWhitelist(const std::vector<std::string>& array);

    // Parses one entry into one pattern, or into an http and an https pattern when the
    // entry names no scheme. The entry "*" makes the list unrestricted for good.
    void addWhiteListEntry(std::string_view origin);

    // http, https, ftp and ftps always; other schemes as the entries permit them.
    bool schemeIsAllowed(std::string_view scheme) const;

    // Logs the rejection line when the URL is refused.
    bool URLIsAllowed(const Url& url) const;
    bool URLIsAllowedLogFailure(const Url& url, bool logFailure) const;

    // The rejection format with its "{}" replaced by the URL's absolute string.
    std::string errorStringForURL(const Url& url) const;

    // Four dot-separated components, each "*" or a decimal number from 0 to 255.
    static bool isIPv4Address(std::string_view text);

    // None once the list is unrestricted.
    const std::optional<std::vector<MLTWhitelistPattern>>& whitelist() const { return whitelist_; }
    // None when every scheme is permitted. Schemes are kept as the entries wrote them.
    const std::optional<std::set<std::string, std::less<>>>& permittedSchemes() const {
        return permittedSchemes_;
    }
    const std::string& whitelistRejectionFormatString() const { return rejectionFormat_; }
    void setWhitelistRejectionFormatString(std::string format) {
        rejectionFormat_ = std::move(format);
    }

  private:
    void addEntry(std::string_view origin);
    bool allowedAsDefaultScheme(const Url& url) const;
    bool anyPatternMatches(const Url& url) const;

    std::optional<std::vector<MLTWhitelistPattern>> whitelist_{std::in_place};
    std::optional<std::set<std::string, std::less<>>> permittedSchemes_{std::in_place};
    std::string rejectionFormat_ = "ERROR whitelist rejection: url='{}'";
    // Rebuilt whenever entries are added.
    PatternIndex index_;
};

}  // namespace marlet
