#include "server/file_validators.h"

#include <fmt/format.h>

#include "server/http_date.h"

namespace marlet {

FileValidators FileValidators::of(const struct stat& info) {
    const auto nanoseconds = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1'000'000'000u +
                             static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
    FileValidators validators;
    // Made for every file answer: formatted without a heap buffer of fmt's own.
    char etag[64];
    const auto end = fmt::format_to_n(etag, sizeof etag, "\"{:x}-{:x}-{:x}\"",
                                      static_cast<std::uint64_t>(info.st_ino),
                                      static_cast<std::uint64_t>(info.st_size), nanoseconds);
    validators.etag.assign(etag, end.out);
    validators.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    // Files served one after the other often share their modification second.
    thread_local std::int64_t lastSeconds = -1;
    thread_local std::string lastDate;
    if (validators.modifiedSeconds != lastSeconds) {
        lastSeconds = validators.modifiedSeconds;
        lastDate = HttpDate::format(lastSeconds);
    }
    validators.lastModified = lastDate;
    return validators;
}

}  // namespace marlet
