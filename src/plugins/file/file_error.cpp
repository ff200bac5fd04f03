#include "plugins/file/file_error.h"

#include <cerrno>
#include <utility>

namespace marlet {
namespace {

// What the system's errors mean to the page. EXDEV is not here: from a confined path lookup it
// means the path leads out of the root, which the local file system reports itself.
constexpr std::pair<int, FileError> kErrnoCodes[] = {
    {ENOENT, FileError::NotFound},
    {ENOTDIR, FileError::NotFound},
    {ELOOP, FileError::NotFound},
    {EIO, FileError::NotReadable},
    {ENAMETOOLONG, FileError::Encoding},
    {EILSEQ, FileError::Encoding},
    {EACCES, FileError::NoModificationAllowed},
    {EPERM, FileError::NoModificationAllowed},
    {EROFS, FileError::NoModificationAllowed},
    {ETXTBSY, FileError::NoModificationAllowed},
    {ENOTEMPTY, FileError::InvalidModification},
    {EISDIR, FileError::TypeMismatch},
    {EEXIST, FileError::PathExists},
    {ENOSPC, FileError::QuotaExceeded},
    {EDQUOT, FileError::QuotaExceeded},
    {EFBIG, FileError::QuotaExceeded},
};

}  // namespace

MLTPluginResult fileErrorResult(FileError error) {
    return MLTPluginResult::resultWithStatusMessageAsInt(CommandStatus::IoError,
                                                         static_cast<std::int32_t>(error));
}

FileError fileErrorForErrno(int error, FileError otherwise) {
    for (const auto& [number, code] : kErrnoCodes) {
        if (number == error) {
            return code;
        }
    }
    return otherwise;
}

}  // namespace marlet
