/*
 * Checks how a request's Range header and a file's size become one slice to send, and how that
 * slice is written back as a Content-Range value. A table of headers goes through
 * ByteRange::select, and ranges built by hand go through contentRange. A range here is a first
 * byte and a length, while the header texts name inclusive positions, so the two differ by one at
 * the end.
 */
#include "server/byte_range.h"

#include <gtest/gtest.h>

#include <optional>

namespace marlet {
namespace {

using Kind = ByteRange::Kind;

// The expected range lists kind, first byte and length: "bytes=500-" of 1000 bytes starts at 500
// and is 500 long. A header of nullopt means the request had none, which is kept apart from an
// empty one although both select the whole file.
struct Case {
    std::optional<std::string_view> header;
    std::uint64_t size;
    ByteRange expected;
};

TEST(ByteRange, SelectsOneRangeOrTheWholeFileOrNothing) {
    // The 23-digit numbers do not fit in 64 bits. They must act as very large positions, cut to
    // the file or past its end, and neither wrap round nor count as malformed.
    const Case cases[] = {
        {std::nullopt, 1000, {Kind::Whole, 0, 1000}},
        {"bytes=0-99", 1000, {Kind::Partial, 0, 100}},
        {"bytes=500-", 1000, {Kind::Partial, 500, 500}},
        {"bytes=-100", 1000, {Kind::Partial, 900, 100}},
        {"bytes=999-999", 1000, {Kind::Partial, 999, 1}},
        {"Bytes=0-0", 1000, {Kind::Partial, 0, 1}},
        {" bytes= 10-19 ", 1000, {Kind::Partial, 10, 10}},
        // The last position and the suffix are cut to the file.
        {"bytes=900-5000", 1000, {Kind::Partial, 900, 100}},
        {"bytes=-5000", 1000, {Kind::Partial, 0, 1000}},
        {"bytes=0-99999999999999999999999", 1000, {Kind::Partial, 0, 1000}},
        {"bytes=-99999999999999999999999", 1000, {Kind::Partial, 0, 1000}},
        // Past the end, an empty suffix, or any range of an empty file: nothing to send.
        {"bytes=1000-", 1000, {Kind::Unsatisfiable, 0, 0}},
        {"bytes=5000-6000", 1000, {Kind::Unsatisfiable, 0, 0}},
        {"bytes=99999999999999999999999-", 1000, {Kind::Unsatisfiable, 0, 0}},
        {"bytes=-0", 1000, {Kind::Unsatisfiable, 0, 0}},
        {"bytes=0-", 0, {Kind::Unsatisfiable, 0, 0}},
        {"bytes=-1", 0, {Kind::Unsatisfiable, 0, 0}},
        // Malformed, reversed, other units and several ranges are ignored.
        {"bytes=20-10", 1000, {Kind::Whole, 0, 1000}},
        {"bytes=0-99,200-299", 1000, {Kind::Whole, 0, 1000}},
        {"bytes=0-1,", 1000, {Kind::Whole, 0, 1000}},
        {"bytes=", 1000, {Kind::Whole, 0, 1000}},
        {"bytes=-", 1000, {Kind::Whole, 0, 1000}},
        {"bytes=abc-def", 1000, {Kind::Whole, 0, 1000}},
        {"bytes=1-2-3", 1000, {Kind::Whole, 0, 1000}},
        {"bytes=+1-2", 1000, {Kind::Whole, 0, 1000}},
        {"bytes=--1", 1000, {Kind::Whole, 0, 1000}},
        {"bytes 0-99", 1000, {Kind::Whole, 0, 1000}},
        {"items=0-99", 1000, {Kind::Whole, 0, 1000}},
        {"", 1000, {Kind::Whole, 0, 1000}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ByteRange::select(c.header, c.size), c.expected)
            << (c.header ? *c.header : "(none)") << " of " << c.size;
    }
}

TEST(ByteRange, ContentRangeNamesTheInclusiveRangeOrOnlyTheSize) {
    EXPECT_EQ((ByteRange{Kind::Partial, 0, 100}).contentRange(1000), "bytes 0-99/1000");
    // The last position is first byte plus length minus one, here 999 + 1 - 1 = 999.
    EXPECT_EQ((ByteRange{Kind::Partial, 999, 1}).contentRange(1000), "bytes 999-999/1000");
    EXPECT_EQ((ByteRange{Kind::Unsatisfiable, 0, 0}).contentRange(1000), "bytes */1000");
}

}  // namespace
}  // namespace marlet
