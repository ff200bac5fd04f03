/*
 * Decides whether a request's conditions let the server skip the file's body, and whether a Range
 * may be used. An If-None-Match that is present settles the first question alone, even when it is
 * malformed; the date is read only in its absence.
 */
#include "server/conditional_request.h"

#include "server/http_date.h"

namespace marlet {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Whether a list of entity tags (`W/"a", "b"`) holds one whose opaque part equals that of
// `etag`. A malformed list matches nothing from the point where it goes wrong.
bool listMatches(std::string_view list, std::string_view etag) {
    while (true) {
        while (!list.empty() && (isSpace(list.front()) || list.front() == ',')) {
            list.remove_prefix(1);
        }
        if (list.empty()) {
            return false;
        }
        // Dropping the prefix makes the comparison weak: W/"a" in the list matches the tag "a".
        if (list.starts_with("W/")) {
            list.remove_prefix(2);
        }
        if (!list.starts_with('"')) {
            return false;
        }
        // Searching for the closing quote rather than a comma keeps a comma inside a tag part of
        // it.
        const std::size_t end = list.find('"', 1);
        if (end == std::string_view::npos) {
            return false;
        }
        // The slice keeps both quotes, because the file's tag carries them too.
        if (list.substr(0, end + 1) == etag) {
            return true;
        }
        list.remove_prefix(end + 1);
    }
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

bool ConditionalRequest::notModified(const FileValidators& file) const {
    if (ifNoneMatch) {
        return trimmed(*ifNoneMatch) == "*" || listMatches(*ifNoneMatch, file.etag);
    }
    if (ifModifiedSince) {
        const std::optional<std::int64_t> since = HttpDate::parse(trimmed(*ifModifiedSince));
        return since && file.modifiedSeconds <= *since;
    }
    return false;
}

bool ConditionalRequest::rangeApplies(const FileValidators& file) const {
    return !ifRange || trimmed(*ifRange) == file.etag;
}

}  // namespace marlet
