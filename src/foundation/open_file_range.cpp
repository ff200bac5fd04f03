#include "foundation/open_file_range.h"

#include <unistd.h>

#include <cerrno>

namespace marlet {

FileIdentity FileIdentity::of(const struct stat& facts) {
    return {
        .device = static_cast<std::uint64_t>(facts.st_dev),
        .inode = static_cast<std::uint64_t>(facts.st_ino),
        .size = static_cast<std::uint64_t>(facts.st_size),
        .modifiedSeconds = static_cast<std::int64_t>(facts.st_mtim.tv_sec),
        .modifiedNanoseconds = static_cast<std::int64_t>(facts.st_mtim.tv_nsec),
    };
}

bool OpenFileRange::unchanged() const {
    struct stat facts {};
    return ::fstat(file.get(), &facts) == 0 && FileIdentity::of(facts) == identity;
}

std::optional<Bytes> readRange(int file, std::uint64_t offset, std::uint64_t length) {
    Bytes data(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = ::pread(file, data.data() + done, data.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    data.resize(done);
    return data;
}

std::optional<Bytes> OpenFileRange::read() const {
    return readRange(file.get(), offset, length);
}

}  // namespace marlet
