// Feeds arbitrary header values to what the local server reads of a request besides its target
// and Range (those are request_target_fuzz's): Host, If-None-Match, If-Modified-Since and
// If-Range, and HTTP dates of every form. A date that reads writes in the preferred form and
// reads back as the same instant.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "server/conditional_request.h"
#include "server/file_validators.h"
#include "server/host_check.h"
#include "server/http_date.h"

namespace {

using marlet::fuzz::check;

const marlet::FileValidators& validators() {
    static const marlet::FileValidators file = [] {
        struct stat info {};
        info.st_ino = 42;
        info.st_size = 10000;
        info.st_mtim.tv_sec = 784111777;
        return marlet::FileValidators::of(info);
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string host = input.ConsumeRandomLengthString();
    const std::string ifNoneMatch = input.ConsumeRandomLengthString();
    const std::string ifModifiedSince = input.ConsumeRandomLengthString();
    const std::string ifRange = input.ConsumeRandomLengthString();
    const std::string date = input.ConsumeRemainingBytesAsString();

    static const marlet::HostCheck hostCheck(8080);
    (void)hostCheck.allows(host);

    for (const std::string* text : {&date, &ifModifiedSince, &ifRange}) {
        if (const auto seconds = marlet::HttpDate::parse(*text)) {
            check(marlet::HttpDate::parse(marlet::HttpDate::format(*seconds)) == seconds);
        }
    }

    const marlet::ConditionalRequest request{.ifNoneMatch = ifNoneMatch,
                                             .ifModifiedSince = ifModifiedSince,
                                             .ifRange = ifRange};
    (void)request.notModified(validators());
    (void)request.rangeApplies(validators());
    // The file's own validators always find the client's copy current.
    const marlet::ConditionalRequest current{.ifNoneMatch = validators().etag,
                                             .ifModifiedSince = std::nullopt,
                                             .ifRange = validators().etag};
    check(current.notModified(validators()) && current.rangeApplies(validators()));
    return 0;
}
