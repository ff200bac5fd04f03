#pragma once

#include <string>

namespace marlet {

// The hardware model identifier as the kernel reports it: uname(2)'s machine field on Linux
// ("x86_64", "aarch64"), where a phone's kernel reports "hw.machine" ("iPhone10,4"). What a
// desktop Device answers for machineName().
std::string kernelMachineName();

}  // namespace marlet
