#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marlet {

// A parsed URI reference (RFC 3986), absolute ("http://host/a") or relative ("../a?x").
// Components are read the way the page's web view reads them: the path is percent-decoded and
// loses a trailing slash, while query and fragment stay exactly as written.
class Url {
  public:
    // Nullopt for text that is not a URI reference (spaces, non-ASCII, bad escapes, a port
    // beyond 65535). The empty string is a valid, empty relative reference.
    static std::optional<Url> parse(std::string_view text);
    // The same for addresses as web views report them and browsers accept them
    // ("?cfg={"l":2}", "?ids[]=1", "#/lvl[2]"): every byte RFC 3986 forbids where it stands
    // (spaces, controls, non-ASCII, " < > \ ^ ` { | }, brackets outside the host, a second '#',
    // a '%' not starting an escape) is percent-encoded first, so the URL's text is the encoded
    // one. Nullopt only for what no encoding mends, such as a port beyond 65535.
    static std::optional<Url> parseLenient(std::string_view text);

    // The file URL of a path; a relative path is taken from the current directory. Characters
    // outside the path set are percent-encoded.
    static Url fileUrl(std::string_view path);

    // RFC 3986 path characters (unreserved, sub-delims, ':', '@', '/') stay; every other byte
    // becomes %XX with upper-case hex. Non-ASCII text is thus encoded as its UTF-8 bytes.
    static std::string percentEncodePath(std::string_view text);

    // Every "%HH" decoded to its byte; nullopt when a '%' is not followed by two hexadecimal
    // digits. Nothing else is changed ('+' stays).
    static std::optional<std::string> percentDecode(std::string_view text);

    // The reference resolved against this URL, dot segments removed. Nullopt when this URL is
    // relative or the reference does not parse.
    std::optional<Url> resolve(std::string_view reference) const;

    // The text as it was given (or, for resolved URLs, as composed).
    const std::string& absoluteString() const { return text_; }
    // As written, case kept; empty for a relative reference.
    const std::string& scheme() const { return scheme_; }
    bool isAbsolute() const { return !scheme_.empty(); }
    // Without the brackets of an IPv6 literal; nullopt when there is no host or it is empty.
    const std::optional<std::string>& host() const { return host_; }
    // Only a port written in the URL; the scheme's default port is not implied.
    std::optional<int> port() const { return port_; }
    // Percent-decoded, one trailing slash removed except from "/"; empty when there is none.
    const std::string& path() const { return path_; }
    // Without the leading '?' / '#', not decoded; nullopt when absent, "" when written empty.
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // Scheme "file" in any case.
    bool isFileUrl() const;
    // The decoded path of a file URL; nullopt for other URLs and for paths holding a NUL byte,
    // which cannot name a file.
    std::optional<std::string> filePath() const;

    // Same scheme, host (both in any case) and port, the scheme's default port (80 for http,
    // 443 for https) standing for an absent one. False when either URL has no host.
    bool isSameOrigin(const Url& other) const;

    friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }

  private:
    Url() = default;

    std::string text_;
    std::string scheme_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace marlet
