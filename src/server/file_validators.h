#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace marlet {

// What identifies one version of a file, for the client to ask whether its copy is current.
struct FileValidators {
    // Strong: made of the inode, the size and the modification time to the nanosecond, so a
    // rewrite to the same size within one second still changes it ("\"1f2a-2710-17d3...\"").
    std::string etag;
    // The modification time as an HTTP date, and in whole seconds.
    std::string lastModified;
    std::int64_t modifiedSeconds = 0;

    static FileValidators of(const struct stat& info);
};

}  // namespace marlet
