/*
 * Turns one HTTP request into one response queued with libmicrohttpd. The request passes the host
 * checks first, then goes either to the one-time store or, for GET and HEAD, to the served roots,
 * where an open descriptor leads to a file answer or a directory page. The answering methods
 * return the status they queued, or 0 when nothing could be queued, and that 0 becomes MHD_NO at
 * the top. Responses are handed to one final step that adds the common headers and gives up this
 * code's reference, so a response must not be touched after it.
 */
#include "server/request_handler.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <variant>

#include "foundation/file_descriptor.h"
#include "foundation/mime_types.h"
#include "foundation/open_file_range.h"
#include "server/byte_range.h"
#include "server/conditional_request.h"
#include "server/directory_listing.h"
#include "server/file_validators.h"
#include "server/one_time_resources.h"
#include "server/server_log.h"
#include "server/web_server.h"

namespace marlet {
namespace {

constexpr const char* kServerName = "Tazel";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
// Listings change with every file added or removed.
constexpr const char* kRevalidate = "no-cache";

// An absent header gives none, while one sent with an empty value gives an empty view. The text
// belongs to the library's connection, so the view must not be kept beyond the request.
std::optional<std::string_view> header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string_view(value);
}

// A request may name its host once: given twice, the server and a proxy before it could each
// believe a different one.
bool hasOneHostAtMost(MHD_Connection* connection) {
    int hosts = 0;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* count, MHD_ValueKind, const char* key, const char*) {
            // Header names compare without regard to case, so "host" and "Host" count as two of
            // the same. Returning MHD_YES keeps the iteration going.
            if (::strcasecmp(key, MHD_HTTP_HEADER_HOST) == 0) {
                ++*static_cast<int*>(count);
            }
            return MHD_YES;
        },
        &hosts);
    // No Host at all passes here; the host check that follows receives none and decides.
    return hosts <= 1;
}

void add(MHD_Response* response, const char* name, const std::string& value) {
    MHD_add_response_header(response, name, value.c_str());
}

MHD_Response* errorPage(unsigned status) {
    const char* reason = MHD_get_reason_phrase_for(status);
    const std::string page = fmt::format(
        "<!DOCTYPE html>\n<html><head><title>{0} {1}</title></head>"
        "<body><h1>{0} {1}</h1></body></html>\n",
        status, reason);
    // The page is a local string that ends with this function, so the library has to take its own
    // copy.
    auto* response = MHD_create_response_from_buffer(page.size(), const_cast<char*>(page.data()),
                                                     MHD_RESPMEM_MUST_COPY);
    if (response != nullptr) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, kHtmlType);
    }
    return response;
}

// The response keeps the bytes alive until it is sent; nothing is copied.
MHD_Response* bytesResponse(std::shared_ptr<const Bytes> bytes) {
    // The response can outlive this call, so it gets a shared pointer of its own on the heap. The
    // callback deletes that pointer when the library destroys the response, which drops the
    // reference to the bytes.
    auto* held = new std::shared_ptr<const Bytes>(std::move(bytes));
    auto* response = MHD_create_response_from_buffer_with_free_callback_cls(
        (*held)->size(), const_cast<std::uint8_t*>((*held)->data()),
        [](void* kept) { delete static_cast<std::shared_ptr<const Bytes>*>(kept); }, held);
    // No response exists to run the callback, so the holder is freed here.
    if (response == nullptr) {
        delete held;
    }
    return response;
}

// A body this small costs less copied once into the answer, which then leaves with its head
// in one send, than sent from the file by the kernel in a send of its own (a second segment).
// Measured on loopback: 4 µs less CPU per request at 4 KiB, 1 µs at 20-24 KiB, a loss from
// 32 KiB on.
constexpr std::uint64_t kCopiedBodyLimit = 24 * 1024;

// The range read into a buffer the response owns; none when the file no longer holds all of it.
MHD_Response* copiedRangeResponse(int file, std::uint64_t first, std::uint64_t length) {
    std::optional<Bytes> bytes = readRange(file, first, length);
    // A short read must not go out as an answer: the range headers are computed from the length
    // asked for, not from what was read.
    if (!bytes || bytes->size() != length) {
        return nullptr;
    }
    return bytesResponse(std::make_shared<const Bytes>(std::move(*bytes)));
}

// The body of a file answer. A small one is copied; a larger one, or one the file was cut
// short of since its size was read, is sent from the file by the kernel, the response then
// closing the descriptor.
MHD_Response* fileBodyResponse(FileDescriptor& file, const ByteRange& range) {
    if (range.length <= kCopiedBodyLimit) {
        if (auto* response = copiedRangeResponse(file.get(), range.first, range.length)) {
            return response;
        }
    }
    auto* response = MHD_create_response_from_fd_at_offset64(range.length, file.get(), range.first);
    // From here the response closes the descriptor, and releasing it prevents a second close. On
    // failure the caller's object still owns it.
    if (response != nullptr) {
        file.release();
    }
    return response;
}

// The kernel copies the range from the file to the socket. The response closes its own
// descriptor: the range's stays with the range.
MHD_Response* fileRangeResponse(const OpenFileRange& range) {
    // The caller may hold the last reference to the range, whose descriptor could then be closed
    // before the body is sent; the duplicate keeps the file open until the response is destroyed.
    // Close-on-exec keeps it out of programs the process starts.
    FileDescriptor file(::fcntl(range.file.get(), F_DUPFD_CLOEXEC, 0));
    if (!file) {
        return nullptr;
    }
    auto* response =
        MHD_create_response_from_fd_at_offset64(range.length, file.get(), range.offset);
    if (response != nullptr) {
        file.release();
    }
    return response;
}

std::vector<std::filesystem::path> pathsOf(const std::vector<ServedRoot>& roots) {
    std::vector<std::filesystem::path> paths;
    for (const ServedRoot& root : roots) {
        paths.push_back(root.path);
    }
    return paths;
}

// One value per root, in the order of the roots, because a resolution's root number is used as the
// index into this list. Building it from a filtered or reordered list would give files the wrong
// caching rule.
std::vector<std::string> cacheControlOf(const std::vector<ServedRoot>& roots) {
    std::vector<std::string> values;
    for (const ServedRoot& root : roots) {
        values.push_back(root.freshness == Freshness::Shipped
                             ? fmt::format("max-age={}, public", RequestHandler::kCacheAgeSeconds)
                             : kRevalidate);
    }
    return values;
}

}  // namespace

RequestHandler::RequestHandler(const std::vector<ServedRoot>& roots, std::uint16_t port,
                               std::shared_ptr<OneTimeResources> oneTimeResources)
    : roots_(pathsOf(roots)),
      cacheControl_(cacheControlOf(roots)),
      hostCheck_(port),
      origin_(fmt::format("http://localhost:{}", port)),
      oneTimeResources_(std::move(oneTimeResources)) {}

MHD_Result RequestHandler::answer(MHD_Connection* connection, const char* url,
                                  const char* method) const {
    const std::string_view verb(method);
    unsigned status = 0;
    // Repeated hosts are refused before the check below, which looks at a single value and would
    // not notice a second one.
    if (!hasOneHostAtMost(connection)) {
        status = respondWithError(connection, MHD_HTTP_BAD_REQUEST);
    } else if (!hostCheck_.allows(header(connection, MHD_HTTP_HEADER_HOST))) {
        status = respondWithError(connection, MHD_HTTP_MISDIRECTED_REQUEST);
    } else if (oneTimeResources_ &&
               std::string_view(url).starts_with(OneTimeResources::kPathPrefix)) {
        status = respondWithOneTimeResource(connection, url, verb);
    } else if (verb == MHD_HTTP_METHOD_GET || verb == MHD_HTTP_METHOD_HEAD) {
        status = respond(connection, url);
    } else {
        status = respondWithError(connection, MHD_HTTP_METHOD_NOT_ALLOWED);
    }
    ServerLog::write(ServerLogLevel::Debug, "{} {} {}", verb, url, status);
    // MHD_NO tells the library that no response was queued, and it closes the connection.
    return status == 0 ? MHD_NO : MHD_YES;
}

// HEAD is answered like GET; the library leaves the body out.
unsigned RequestHandler::respond(MHD_Connection* connection, const char* url) const {
    // The policy returns the file already open, and everything after works on that descriptor.
    // Looking the path up again could reach a different file than the one the policy judged.
    auto resolution = roots_.open(url);
    switch (resolution.outcome) {
        case RootPolicy::Outcome::BadRequest:
            return respondWithError(connection, MHD_HTTP_BAD_REQUEST);
        case RootPolicy::Outcome::NotFound:
            return respondWithError(connection, MHD_HTTP_NOT_FOUND);
        case RootPolicy::Outcome::Forbidden:
            return respondWithError(connection, MHD_HTTP_FORBIDDEN);
        case RootPolicy::Outcome::Served:
            break;
    }
    struct stat info {};
    if (::fstat(resolution.file.get(), &info) != 0) {
        return respondWithError(connection, MHD_HTTP_NOT_FOUND);
    }
    if (S_ISREG(info.st_mode)) {
        return respondWithFile(connection, info, resolution);
    }
    if (S_ISDIR(info.st_mode)) {
        return respondWithListing(connection, resolution);
    }
    // What is left is neither a file nor a directory, such as a pipe, a socket or a device, and is
    // reported as not found.
    return respondWithError(connection, MHD_HTTP_NOT_FOUND);
}

// Answers in the order HTTP gives the conditions: first whether the client's copy is current
// (304), then whether a range may be honoured, then which range. The size, the validators and the
// range all come from the one fstat result passed in, so the headers describe the same moment of
// the file.
unsigned RequestHandler::respondWithFile(MHD_Connection* connection, const struct stat& info,
                                         RootPolicy::Resolution& resolution) const {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const FileValidators validators = FileValidators::of(info);
    const ConditionalRequest conditions{
        .ifNoneMatch = header(connection, MHD_HTTP_HEADER_IF_NONE_MATCH),
        .ifModifiedSince = header(connection, MHD_HTTP_HEADER_IF_MODIFIED_SINCE),
        .ifRange = header(connection, MHD_HTTP_HEADER_IF_RANGE),
    };
    const std::string& cacheControl = cacheControl_.at(resolution.root);
    // Shared by the 304 and the file answers, so a client that keeps its copy also gets fresh
    // validators and caching rules for it.
    auto addValidators = [&](MHD_Response* response) {
        add(response, MHD_HTTP_HEADER_ETAG, validators.etag);
        add(response, MHD_HTTP_HEADER_LAST_MODIFIED, validators.lastModified);
        add(response, MHD_HTTP_HEADER_CACHE_CONTROL, cacheControl);
    };
    if (conditions.notModified(validators)) {
        // The body is empty, so there is no buffer to copy or free.
        auto* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        if (response == nullptr) {
            return 0;
        }
        addValidators(response);
        return queue(connection, MHD_HTTP_NOT_MODIFIED, response);
    }
    // When If-Range names another version, the Range header is not even read and the whole file
    // goes out with 200. A client holding half of an old version then replaces it instead of
    // joining two versions.
    const auto range = conditions.rangeApplies(validators)
                           ? ByteRange::select(header(connection, MHD_HTTP_HEADER_RANGE), size)
                           : ByteRange{.kind = ByteRange::Kind::Whole, .first = 0, .length = size};
    MHD_Response* response = nullptr;
    unsigned status = MHD_HTTP_OK;
    // For a file of 1000 bytes, "bytes=2000-" ends here with 416, while "bytes=0-99" takes the
    // other branch and becomes a 206 of 100 bytes. The error page carries no validators, as it is
    // not a version of the file.
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        status = MHD_HTTP_RANGE_NOT_SATISFIABLE;
        response = errorPage(status);
        if (response == nullptr) {
            return 0;
        }
    } else {
        response = fileBodyResponse(resolution.file, range);
        if (response == nullptr) {
            // The descriptor has not been handed over at this point, so it is closed along with
            // the resolution.
            return respondWithError(connection, MHD_HTTP_INTERNAL_SERVER_ERROR);
        }
        if (range.kind == ByteRange::Kind::Partial) {
            status = MHD_HTTP_PARTIAL_CONTENT;
        }
        // The type follows from the name in the request path; the content is not inspected.
        add(response, MHD_HTTP_HEADER_CONTENT_TYPE,
            std::string(MimeTypes::system().forPath(resolution.requestPath)));
        addValidators(response);
    }
    if (range.kind != ByteRange::Kind::Whole) {
        add(response, MHD_HTTP_HEADER_CONTENT_RANGE, range.contentRange(size));
    }
    add(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    return queue(connection, status, response);
}

unsigned RequestHandler::respondWithListing(MHD_Connection* connection,
                                            RootPolicy::Resolution& resolution) const {
    // The descriptor moves into the listing, so the resolution's file must not be used after this
    // line.
    auto page = DirectoryListing::html(std::move(resolution.file), resolution.requestPath);
    if (!page) {
        return respondWithError(connection, MHD_HTTP_FORBIDDEN);
    }
    auto* response =
        MHD_create_response_from_buffer(page->size(), page->data(), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) {
        return 0;
    }
    add(response, MHD_HTTP_HEADER_CONTENT_TYPE, kHtmlType);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, kRevalidate);
    return queue(connection, MHD_HTTP_OK, response);
}

// Checks the method and the origin before taking the resource, because taking removes it from the
// store: a refused request must leave it there for the page it was meant for. After the take, a
// failure is final and a second request for the path gets 404.
unsigned RequestHandler::respondWithOneTimeResource(MHD_Connection* connection,
                                                    std::string_view url,
                                                    std::string_view method) const {
    // HEAD is refused too, as it would use up the resource without delivering its bytes.
    if (method != MHD_HTTP_METHOD_GET) {
        return respondWithError(connection, MHD_HTTP_METHOD_NOT_ALLOWED);
    }
    // A page of another origin says so in one header or the other (a plain GET of its own
    // origin sends neither, or says "same-origin").
    const auto origin = header(connection, "Origin");
    const auto site = header(connection, "Sec-Fetch-Site");
    // A header that is absent does not count against the request, but one that is present must
    // match exactly, so "cross-site", "same-site" and "none" are all refused.
    if ((origin && *origin != origin_) || (site && *site != "same-origin")) {
        return respondWithError(connection, MHD_HTTP_FORBIDDEN);
    }
    std::optional<SharedBytesSource> source = oneTimeResources_->take(url);
    if (!source) {
        return respondWithError(connection, MHD_HTTP_NOT_FOUND);
    }
    MHD_Response* response = nullptr;
    if (const auto* range = std::get_if<std::shared_ptr<const OpenFileRange>>(&*source)) {
        // Bytes written or cut since the result was made are not the result's: the page's
        // fetch fails rather than hand it others.
        if (!(*range)->unchanged()) {
            return respondWithError(connection, MHD_HTTP_GONE);
        }
        response = fileRangeResponse(**range);
        if (response == nullptr) {
            return respondWithError(connection, MHD_HTTP_INTERNAL_SERVER_ERROR);
        }
    } else {
        // The shared pointer is moved out of the source into the response, so large results are
        // sent from the memory they already occupy.
        response = bytesResponse(std::get<std::shared_ptr<const Bytes>>(std::move(*source)));
        if (response == nullptr) {
            return 0;
        }
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/octet-stream");
    // The path works once, so a cache has no use for a stored copy.
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    return queue(connection, MHD_HTTP_OK, response);
}

unsigned RequestHandler::respondWithError(MHD_Connection* connection, unsigned status) const {
    // A page that could not be created is passed on as null, and the final step turns it into 0.
    auto* response = errorPage(status);
    if (response != nullptr && status == MHD_HTTP_METHOD_NOT_ALLOWED) {
        add(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    }
    return queue(connection, status, response);
}

// Takes over the caller's reference to the response, whether or not queuing succeeds. The status
// comes back only if the library accepted it, otherwise 0.
unsigned RequestHandler::queue(MHD_Connection* connection, unsigned status,
                               MHD_Response* response) const {
    if (response == nullptr) {
        return 0;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_SERVER, kServerName);
    // Names one origin instead of "*", so browsers do not let scripts of other origins read the
    // answer.
    add(response, MHD_HTTP_HEADER_ACCESS_CONTROL_ALLOW_ORIGIN, origin_);
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    // A queued response holds the library's own reference, so this drops only ours; without it
    // each request would leak a response, along with any descriptor or bytes it owns.
    MHD_destroy_response(response);
    return queued == MHD_YES ? status : 0;
}

}  // namespace marlet
