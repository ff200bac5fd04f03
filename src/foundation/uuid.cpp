#include "foundation/uuid.h"

#include <uuid/uuid.h>

namespace marlet {

std::string Uuid::randomString() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

}  // namespace marlet
