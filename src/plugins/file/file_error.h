#pragma once

#include <cstdint>

#include "bridge/plugin_result.h"

namespace marlet {

// The file error codes every file system answers with: the W3C File API's FileError numbers,
// named as there (NOT_FOUND_ERR is NotFound ...).
enum class FileError : std::int32_t {
    NoError = 0,
    NotFound = 1,
    Security = 2,
    Abort = 3,
    NotReadable = 4,
    Encoding = 5,
    NoModificationAllowed = 6,
    InvalidState = 7,
    Syntax = 8,
    InvalidModification = 9,
    QuotaExceeded = 10,
    TypeMismatch = 11,
    PathExists = 12,
};

// "Fails with code N": status IO error with the code as an integer message.
MLTPluginResult fileErrorResult(FileError error);

// The code for a system error number (ENOENT is NotFound, EEXIST PathExists ...), or
// otherwise when the table has no entry for it.
FileError fileErrorForErrno(int error, FileError otherwise);

}  // namespace marlet
