#include "webview/local_server_url.h"

#include <fmt/format.h>

namespace marlet {

std::string localServerOrigin(std::uint16_t port) {
    return fmt::format("http://localhost:{}", port);
}

std::optional<Url> localServerURLForFileURL(const Url& fileURL, std::uint16_t port) {
    const std::optional<std::string> path = fileURL.filePath();
    if (!path) {
        return std::nullopt;
    }
    const std::string encodedPath = Url::percentEncodePath(path->empty() ? "/" : *path);
    std::optional<Url> url =
        Url::parse(localServerOrigin(port) + (encodedPath.front() == '/' ? "" : "/") + encodedPath);
    if (url && fileURL.query()) {
        url = url->resolve("?" + *fileURL.query());
    }
    if (url && fileURL.fragment()) {
        url = url->resolve("#" + *fileURL.fragment());
    }
    return url;
}

}  // namespace marlet
