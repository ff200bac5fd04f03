/*
 * Translates file URLs into the local server's http URLs, and reads or replaces the port of
 * localhost URLs. onLocalhostPort() relies on localhostPort() to reject other URLs before it cuts
 * the text apart. Failures come back as an empty optional.
 */
#include "webview/local_server_url.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace marlet {
namespace {

// The casts matter: std::tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::string localServerOrigin(std::uint16_t port) {
    return fmt::format("http://localhost:{}", port);
}

std::optional<Url> localServerURLForFileURL(const Url& fileURL, std::uint16_t port) {
    const std::optional<std::string> path = fileURL.filePath();
    if (!path) {
        return std::nullopt;
    }
    // An empty path becomes "/", which also keeps front() valid.
    const std::string encodedPath = Url::percentEncodePath(path->empty() ? "/" : *path);
    std::optional<Url> url =
        Url::parse(localServerOrigin(port) + (encodedPath.front() == '/' ? "" : "/") + encodedPath);
    // The query goes first, since resolving a reference made of a query alone drops the fragment
    // of its base.
    if (url && fileURL.query()) {
        url = url->resolve("?" + *fileURL.query());
    }
    if (url && fileURL.fragment()) {
        url = url->resolve("#" + *fileURL.fragment());
    }
    return url;
}

std::optional<std::uint16_t> localhostPort(const Url& url) {
    const std::optional<std::string>& host = url.host();
    if (!equalsIgnoringCase(url.scheme(), "http") || !host) {
        return std::nullopt;
    }
    // "localhost." names the same machine.
    std::string_view name = *host;
    if (name.ends_with('.')) {
        name.remove_suffix(1);
    }
    if (!equalsIgnoringCase(name, "localhost")) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(url.port().value_or(80));
}

std::optional<Url> onLocalhostPort(const Url& url, std::uint16_t port) {
    if (!localhostPort(url)) {
        return std::nullopt;
    }
    // The authority runs from after "//" to the first '/', '?' or '#'.
    const std::string& text = url.absoluteString();
    const std::size_t start = text.find("//") + 2;
    const std::size_t end = text.find_first_of("/?#", start);
    const std::string_view rest =
        end == std::string::npos ? std::string_view() : std::string_view(text).substr(end);
    return Url::parse(fmt::format("{}://{}:{}{}", url.scheme(), *url.host(), port, rest));
}

}  // namespace marlet
