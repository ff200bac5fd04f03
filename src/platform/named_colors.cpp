/*
 * Finds a colour by comparing the name with each entry of a small constant table in turn, so a
 * lookup changes no state.
 */
#include "platform/named_colors.h"

#include <algorithm>
#include <iterator>

namespace marlet {
namespace {

struct NamedColor {
    std::string_view operation;
    Color color;
};

constexpr double kThird = 1.0 / 3.0;

// Components run from 0 to 1, alpha last: clearColor differs from blackColor only in its alpha, 0
// against 1.
constexpr NamedColor kNamedColors[] = {
    {"blackColor", {0, 0, 0, 1}},
    {"darkGrayColor", {kThird, kThird, kThird, 1}},
    {"lightGrayColor", {2 * kThird, 2 * kThird, 2 * kThird, 1}},
    {"whiteColor", {1, 1, 1, 1}},
    {"grayColor", {0.5, 0.5, 0.5, 1}},
    {"redColor", {1, 0, 0, 1}},
    {"greenColor", {0, 1, 0, 1}},
    {"blueColor", {0, 0, 1, 1}},
    {"cyanColor", {0, 1, 1, 1}},
    {"yellowColor", {1, 1, 0, 1}},
    {"magentaColor", {1, 0, 1, 1}},
    {"orangeColor", {1, 0.5, 0, 1}},
    {"purpleColor", {0.5, 0, 0.5, 1}},
    {"brownColor", {0.6, 0.4, 0.2, 1}},
    {"clearColor", {0, 0, 0, 0}},
};

}  // namespace

std::optional<Color> namedColor(std::string_view operation) {
    const auto* found =
        std::find_if(std::begin(kNamedColors), std::end(kNamedColors),
                     [operation](const NamedColor& named) { return named.operation == operation; });
    // An unknown name leaves found one past the table, so the end check has to come before the
    // dereference.
    return found != std::end(kNamedColors) ? std::optional(found->color) : std::nullopt;
}

}  // namespace marlet
