/*
 * Turns URI text into a Url by running it through uriparser and copying the parts out, since
 * uriparser's ranges only point into the text it parsed. parse() is the single way a Url gets
 * filled: lenient input, file paths and resolved references are first rewritten as strict text and
 * then handed to it, so the stored parts agree with the stored text. The path is cut from the raw
 * text and decoded here, not put together from uriparser's segments. Origin checks and file paths
 * are then answered from the stored parts alone.
 */
#include "foundation/url.h"

#include <uriparser/Uri.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace marlet {
namespace {

constexpr int kMaxPort = 65535;

// Owns uriparser's parse of a NUL-terminated text that outlives it.
class ParsedUri {
  public:
    explicit ParsedUri(const std::string& text) {
        const char* errorPos = nullptr;
        ok_ = uriParseSingleUriExA(&uri_, text.c_str(), text.c_str() + text.size(), &errorPos) ==
              URI_SUCCESS;
    }
    ~ParsedUri() {
        if (ok_) {
            uriFreeUriMembersA(&uri_);
        }
    }
    // A copy would free the same uriparser members twice.
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;

    bool ok() const { return ok_; }
    const UriUriA& uri() const { return uri_; }
    UriUriA* get() { return &uri_; }

  private:
    UriUriA uri_{};
    bool ok_ = false;
};

// A null start means the component is absent, while a range of zero length means it was written
// empty. The two stay apart as nullopt and "", which is how "a?" differs from "a".
std::optional<std::string> rangeText(const UriTextRangeA& range) {
    if (range.first == nullptr) {
        return std::nullopt;
    }
    return std::string(range.first, range.afterLast);
}

// Nullopt has two meanings that only the flag separates: no port written (valid stays true) and a
// port out of range (valid is false). The characters must already be digits, as uriparser's port
// range guarantees.
std::optional<int> parsePort(const std::string& digits, bool& valid) {
    valid = true;
    if (digits.empty()) {
        return std::nullopt;
    }
    long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Testing after each digit keeps value small, however long the text is. For "65536" it
        // goes 6, 65, 655, 6553, 65536 and is refused at the last step.
        if (value > kMaxPort) {
            valid = false;
            return std::nullopt;
        }
    }
    return static_cast<int>(value);
}

// The raw path of a reference that has already been validated, split as RFC 3986 Appendix B
// does: after "scheme:" and "//authority", up to '?' or '#'.
std::string_view rawPath(std::string_view text, std::size_t schemeLength) {
    std::size_t start = schemeLength == 0 ? 0 : schemeLength + 1;
    if (text.substr(start, 2) == "//") {
        start = text.find_first_of("/?#", start + 2);
        if (start == std::string_view::npos) {
            return {};
        }
    }
    const std::size_t end = text.find_first_of("?#", start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string decodedPath(std::string_view raw) {
    std::string decoded(raw);
    // Decoding never lengthens the text, so it can happen in place. URI_FALSE keeps '+' as it is.
    const char* end = uriUnescapeInPlaceExA(decoded.data(), URI_FALSE, URI_BR_DONT_TOUCH);
    // The length comes from the returned end and not from a search for a terminator, so a decoded
    // %00 stays in the path, where filePath() looks for it.
    decoded.resize(static_cast<std::size_t>(end - decoded.data()));
    return decoded;
}

// uriparser writes an IPv6 host from its binary form, fully expanded ("::1" becomes eight
// groups); lending it the host text as an IP-future literal keeps the host as written.
std::optional<std::string> compose(UriUriA& uri) {
    // Both fields are saved and put back before returning, because the caller still frees uri:
    // with ip6 left null, its allocation would be lost.
    UriIp6Struct* const ip6 = uri.hostData.ip6;
    const UriTextRangeA ipFuture = uri.hostData.ipFuture;
    if (ip6 != nullptr) {
        uri.hostData.ip6 = nullptr;
        uri.hostData.ipFuture = uri.hostText;
    }
    std::optional<std::string> text;
    int length = 0;
    if (uriToStringCharsRequiredA(&uri, &length) == URI_SUCCESS) {
        // The required length leaves out the terminator, which uriToStringA writes too. The buffer
        // therefore has one extra character, cut off again afterwards.
        std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
        if (uriToStringA(buffer.data(), &uri, length + 1, nullptr) == URI_SUCCESS) {
            buffer.resize(static_cast<std::size_t>(length));
            text = std::move(buffer);
        }
    }
    uri.hostData.ip6 = ip6;
    uri.hostData.ipFuture = ipFuture;
    return text;
}

bool isPathCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    // '%', '?' and '#' are absent, so they get escaped and cannot start an escape, a query or a
    // fragment.
    constexpr std::string_view kOthers = "-._~!$&'()*+,;=:@/";
    return kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Where the authority of "scheme://authority..." or "//authority..." lies: the only place
// where brackets (around an IPv6 host) are allowed. [npos, npos) when there is none.
std::pair<std::size_t, std::size_t> authorityRange(std::string_view text) {
    constexpr auto none = std::pair(std::string_view::npos, std::string_view::npos);
    std::size_t start = 0;
    const std::size_t colon = text.find(':');
    // A colon ends a scheme only if it comes before the first '/', '?' or '#', so "a/b:c" has
    // none. The test for colon > 0 must come before text[0] is read, as it rules out empty text.
    const bool hasScheme =
        colon != std::string_view::npos && colon > 0 && text.find_first_of("/?#") > colon &&
        std::isalpha(static_cast<unsigned char>(text[0])) != 0 &&
        text.substr(0, colon).find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") ==
            std::string_view::npos;
    if (hasScheme) {
        start = colon + 1;
    }
    if (text.substr(start, 2) != "//") {
        return none;
    }
    start += 2;
    const std::size_t end = text.find_first_of("/?#", start);
    return {start, end == std::string_view::npos ? text.size() : end};
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    Url url;
    // The text goes into its final string before parsing, because the ranges read below point into
    // url.text_. Changing that string before they are copied would leave them dangling.
    url.text_ = std::string(text);
    ParsedUri parsed(url.text_);
    if (!parsed.ok()) {
        return std::nullopt;
    }
    const UriUriA& uri = parsed.uri();
    url.scheme_ = rangeText(uri.scheme).value_or("");
    url.host_ = rangeText(uri.hostText);
    if (url.host_ && url.host_->empty()) {
        url.host_.reset();
    }
    bool portValid = true;
    url.port_ = parsePort(rangeText(uri.portText).value_or(""), portValid);
    if (!portValid) {
        return std::nullopt;
    }
    std::string_view raw = rawPath(url.text_, url.scheme_.size());
    // The slash is removed before decoding, so only a literal one is lost: "/a/" becomes "/a", but
    // "/a%2F" becomes "/a/".
    if (raw.size() > 1 && raw.back() == '/') {
        raw.remove_suffix(1);
    }
    url.path_ = decodedPath(raw);
    url.query_ = rangeText(uri.query);
    url.fragment_ = rangeText(uri.fragment);
    return url;
}

std::optional<Url> Url::parseLenient(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    constexpr std::string_view kForbidden = "\"<>\\^`{|}";
    // The range is measured in the original text, as is i below, so it stays right while encoded
    // grows longer.
    const auto [authorityStart, authorityEnd] = authorityRange(text);
    std::string encoded;
    encoded.reserve(text.size());
    bool inFragment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        const bool inAuthority = i >= authorityStart && i < authorityEnd;
        bool escape = c <= 0x20 || c >= 0x7F || kForbidden.find(ch) != std::string_view::npos;
        if (ch == '[' || ch == ']') {
            escape = !inAuthority;
        } else if (ch == '#') {
            // The exchange returns the old flag, so the first '#' passes and starts the fragment,
            // and each later one becomes %23.
            escape = std::exchange(inFragment, true);
        } else if (ch == '%') {
            // Existing escapes are kept, not encoded twice; a stray '%', as in "100%", becomes
            // "%25".
            escape = i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]);
        }
        if (escape) {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        } else {
            encoded.push_back(ch);
        }
    }
    return parse(encoded);
}

Url Url::fileUrl(std::string_view path) {
    std::filesystem::path absolute(path);
    if (!absolute.is_absolute()) {
        std::error_code error;
        std::filesystem::path current = std::filesystem::current_path(error);
        // If the current directory cannot be determined, the path is taken from "/", so the result
        // is absolute either way.
        absolute = (error ? std::filesystem::path("/") : current) / absolute;
    }
    // Every byte outside the path set is escaped, so the text always parses.
    return *parse("file://" + percentEncodePath(absolute.string()));
}

// The input is taken as unencoded: its '%' is escaped as well, so "a%20b" becomes "a%2520b".
// Encoding the same text twice therefore changes it.
std::string Url::percentEncodePath(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isPathCharacter(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> Url::percentDecode(std::string_view text) {
    const auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A '%' with fewer than two characters after it counts as a bad digit, so "%4" fails as
        // "%zz" does. For "%4A" the digits 4 and 10 give 74, the letter 'J'.
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::optional<Url> Url::resolve(std::string_view reference) const {
    if (!isAbsolute()) {
        return std::nullopt;
    }
    const std::string referenceText(reference);
    // Both parses borrow their texts, and the resolved URI can borrow from both in turn, so they
    // must live until compose() has made its own string.
    ParsedUri base(text_);
    ParsedUri relative(referenceText);
    if (!base.ok() || !relative.ok()) {
        return std::nullopt;
    }
    UriUriA resolved{};
    if (uriAddBaseUriExA(&resolved, &relative.uri(), &base.uri(), URI_RESOLVE_STRICTLY) !=
        URI_SUCCESS) {
        return std::nullopt;
    }
    std::optional<std::string> composed = compose(resolved);
    uriFreeUriMembersA(&resolved);
    if (!composed) {
        return std::nullopt;
    }
    return parse(*composed);
}

bool Url::isFileUrl() const {
    return equalsIgnoringCase(scheme_, "file");
}

namespace {

// For schemes other than http and https a missing port stays missing: two such URLs without a port
// match, but one with a port does not match one without.
std::optional<int> effectivePort(const Url& url) {
    if (url.port()) {
        return url.port();
    }
    if (equalsIgnoringCase(url.scheme(), "http")) {
        return 80;
    }
    if (equalsIgnoringCase(url.scheme(), "https")) {
        return 443;
    }
    return std::nullopt;
}

}  // namespace

bool Url::isSameOrigin(const Url& other) const {
    return host_ && other.host_ && equalsIgnoringCase(scheme_, other.scheme_) &&
           equalsIgnoringCase(*host_, *other.host_) && effectivePort(*this) == effectivePort(other);
}

std::optional<std::string> Url::filePath() const {
    // A file URL with a relative path, such as "file:a", yields nothing, so callers get only
    // absolute paths.
    if (!isFileUrl() || path_.empty() || path_.front() != '/' ||
        path_.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path_;
}

}  // namespace marlet
