#include "server/file_validators.h"

#include <fmt/format.h>

#include "server/http_date.h"

namespace marlet {

FileValidators FileValidators::of(const struct stat& info) {
    const auto nanoseconds = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1'000'000'000u +
                             static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
    FileValidators validators;
    validators.etag = fmt::format("\"{:x}-{:x}-{:x}\"", static_cast<std::uint64_t>(info.st_ino),
                                  static_cast<std::uint64_t>(info.st_size), nanoseconds);
    validators.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    validators.lastModified = HttpDate::format(validators.modifiedSeconds);
    return validators;
}

}  // namespace marlet
