#pragma once

#include <optional>
#include <string_view>

#include "server/file_validators.h"

namespace marlet {

// A request's conditions on the version of a file, judged as HTTP says.
struct ConditionalRequest {
    std::optional<std::string_view> ifNoneMatch;
    std::optional<std::string_view> ifModifiedSince;
    std::optional<std::string_view> ifRange;

    // The client's copy is the current version: 304. If-None-Match decides when it is there
    // (any of its tags, compared weakly, or "*"); otherwise If-Modified-Since, when it is a
    // date no earlier than the modification.
    bool notModified(const FileValidators& file) const;

    // A Range may be honoured: there is no If-Range, or it holds the current strong tag. A
    // weak tag never matches; nor does a date, since a file may change twice within the second
    // a date names, and a range of one version spliced onto another is worse than the whole.
    bool rangeApplies(const FileValidators& file) const;
};

}  // namespace marlet
