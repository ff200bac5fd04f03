/*
 * Asks the kernel through uname(2) at each call and copies the machine field out; a failed call
 * gives an empty string.
 */
#include "platform/kernel_machine_name.h"

#include <sys/utsname.h>

namespace marlet {

std::string kernelMachineName() {
    struct utsname names {};
    if (::uname(&names) != 0) {
        return {};
    }
    return names.machine;
}

}  // namespace marlet
