// Linked into every fuzz target: the framework's log lines would only bury libFuzzer's own.
#include <string_view>

#include "foundation/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    marlet::Log::setSink([](marlet::LogKind, std::string_view) {});
    return 0;
}
