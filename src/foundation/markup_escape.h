#pragma once

#include <string>
#include <string_view>

namespace marlet {

// The text with & < > " ' written as character references, safe in HTML and XML element
// content and in quoted attribute values.
std::string markupEscaped(std::string_view text);

}  // namespace marlet
