/*
 * Makes random and name-based UUIDs with libuuid and returns both as upper-case text through one
 * helper.
 */
#include "foundation/uuid.h"

#include <uuid/uuid.h>

namespace marlet {

namespace {

std::string upperText(const uuid_t uuid) {
    // 36 characters and the terminator.
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

}  // namespace

std::string Uuid::randomString() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    return upperText(uuid);
}

std::optional<std::string> Uuid::nameBasedString(std::string_view namespaceUuid,
                                                 std::string_view name) {
    uuid_t space;
    // The range form needs no terminator, which a string_view does not promise to have.
    if (uuid_parse_range(namespaceUuid.data(), namespaceUuid.data() + namespaceUuid.size(),
                         space) != 0) {
        return std::nullopt;
    }
    uuid_t uuid;
    uuid_generate_sha1(uuid, space, name.data(), name.size());
    return upperText(uuid);
}

}  // namespace marlet
