#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "foundation/file_descriptor.h"
#include "foundation/value.h"

namespace marlet {

// What the system says of a file that a write or a cut changes.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    static FileIdentity of(const struct stat& facts);
    bool operator==(const FileIdentity&) const = default;
};

// A range of a regular file held open with the file's identity at the time: its bytes can be
// read, or sent by the kernel, later, as they were then, or refused once the file has changed.
struct OpenFileRange {
    FileDescriptor file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    FileIdentity identity;

    // Whether the open file still has the identity it had: nothing written or cut since.
    bool unchanged() const;
    // The bytes of the range, fewer when the file ends first; none when the system fails.
    std::optional<Bytes> read() const;
};

// The bytes of a range of the file open at the descriptor, fewer when the file ends first; none
// when the system fails.
std::optional<Bytes> readRange(int file, std::uint64_t offset, std::uint64_t length);

// Bytes given to a reader that takes them later: in memory, or a range of an open file.
using SharedBytesSource =
    std::variant<std::shared_ptr<const Bytes>, std::shared_ptr<const OpenFileRange>>;

}  // namespace marlet
