/*
 * Runs the same queue checks on std::deque and std::vector, so the helpers must behave alike on
 * both: first in is first out, and an empty queue gives std::nullopt.
 */
#include "bridge/queue_additions.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace marlet {
namespace {

template <typename T>
class QueueAdditionsTest : public ::testing::Test {};
using Containers = ::testing::Types<std::deque<std::string>, std::vector<std::string>>;
TYPED_TEST_SUITE(QueueAdditionsTest, Containers);

TYPED_TEST(QueueAdditionsTest, FirstInFirstOut) {
    TypeParam queue;
    mlt_enqueue(queue, std::string("a"));
    mlt_enqueue(queue, std::string("b"));
    mlt_enqueue(queue, std::string("c"));
    // Reading the head removes nothing, so the size is still 3. The two removals then take "a" and
    // "b" from the same end.
    EXPECT_EQ(mlt_queueHead(queue), "a");
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(mlt_dequeue(queue), "a");
    EXPECT_EQ(mlt_pop(queue), "b");
    EXPECT_EQ(mlt_queueHead(queue), "c");
    EXPECT_EQ(queue.size(), 1u);
}

TYPED_TEST(QueueAdditionsTest, EmptyGivesNoneAndStaysEmpty) {
    TypeParam queue;
    EXPECT_EQ(mlt_queueHead(queue), std::nullopt);
    EXPECT_EQ(mlt_dequeue(queue), std::nullopt);
    EXPECT_EQ(mlt_pop(queue), std::nullopt);
    EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace marlet
