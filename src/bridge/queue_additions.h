#pragma once

#include <optional>
#include <utility>

namespace marlet {

// Queue operations on sequence containers (std::deque, std::vector): append at the end, take
// from the front. On an empty container the readers give nullopt and change nothing.

template <typename Container>
void mlt_enqueue(Container& queue, typename Container::value_type value) {
    queue.push_back(std::move(value));
}

template <typename Container>
std::optional<typename Container::value_type> mlt_queueHead(const Container& queue) {
    if (queue.empty())
        return std::nullopt;
    return queue.front();
}

template <typename Container>
std::optional<typename Container::value_type> mlt_dequeue(Container& queue) {
    if (queue.empty())
        return std::nullopt;
    std::optional<typename Container::value_type> head(std::move(queue.front()));
    queue.erase(queue.begin());
    return head;
}

template <typename Container>
std::optional<typename Container::value_type> mlt_pop(Container& queue) {
    return mlt_dequeue(queue);
}

}  // namespace marlet
