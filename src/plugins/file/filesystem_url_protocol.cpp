/*
 * Answers the web view's requests for mltfile URLs with the contents of a file. The protocol class
 * accepts requests by scheme and makes a loader for each; startLoading reads the URL's parts, asks
 * the shared plugin for the file system and hands it a callback. The callback turns the outcome
 * into a response, a body if there is one, and an end, in that order, also when no file system was
 * found.
 */
#include "plugins/file/filesystem_url_protocol.h"

#include "platform/url_protocol_client.h"
#include "plugins/file/file.h"
#include "plugins/file/file_system.h"
#include "plugins/file/filesystem_url.h"

namespace marlet {
namespace {

class ProtocolClass final : public UrlProtocolClass {
  public:
    bool canInitWithRequest(const UrlRequest& request) const override {
        // Only the scheme decides here; host and file system name are looked at when loading
        // starts.
        return request.url.scheme() == "mltfile";
    }
    UrlRequest canonicalRequestForRequest(const UrlRequest& request) const override {
        return request;
    }
    std::shared_ptr<UrlProtocol> initWithRequest(
        const UrlRequest& request, std::shared_ptr<UrlProtocolClient> client) const override {
        return std::make_shared<MLTFilesystemURLProtocol>(request, std::move(client));
    }
};

}  // namespace

std::shared_ptr<const UrlProtocolClass> MLTFilesystemURLProtocol::protocolClass() {
    static const auto instance = std::make_shared<const ProtocolClass>();
    return instance;
}

MLTFilesystemURLProtocol::MLTFilesystemURLProtocol(UrlRequest request,
                                                   std::shared_ptr<UrlProtocolClient> client)
    : request_(std::move(request)), client_(std::move(client)) {}

void MLTFilesystemURLProtocol::startLoading() {
    const auto url = MLTFilesystemURL::fileSystemURLWithURL(request_.url);
    // weak_from_this works only while a shared_ptr owns the loader, which initWithRequest sees to;
    // otherwise the answer below would be dropped.
    std::weak_ptr<MLTFilesystemURLProtocol> weak = weak_from_this();
    auto answer = [weak](std::optional<Bytes> data, std::optional<std::string> mimeType,
                         FileError error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        HttpUrlResponse response{.url = self->request_.url,
                                 .statusCode = 404,
                                 .httpVersion = "HTTP/1.1",
                                 .headerFields = {{"Cache-Control", "no-cache"}}};
        // An empty file still counts as found: its data is present with no bytes, so the answer is
        // 200 with an empty body.
        const bool found = error == FileError::NoError && data;
        if (found) {
            response.statusCode = 200;
            if (mimeType) {
                response.headerFields.emplace_back("Content-Type", std::move(*mimeType));
            }
        }
        self->client_->didReceiveResponse(std::move(response), UrlCacheStoragePolicy::NotAllowed);
        if (found) {
            self->client_->didLoadData(std::move(*data));
        }
        self->client_->didFinishLoading();
    };
    // A URL that names no registered file system is answered as a missing file.
    auto plugin = MLTFile::sharedFilePlugin();
    auto fileSystem = plugin ? plugin->filesystemForURL(url) : nullptr;
    if (!fileSystem) {
        answer(std::nullopt, std::nullopt, FileError::NotFound);
        return;
    }
    // Offset 0 with a negative end asks for the file from its first byte to its last.
    fileSystem->readFileAtURL(url, 0, -1, std::move(answer));
}

}  // namespace marlet
