#pragma once

#include <string>
#include <utility>
#include <variant>

namespace marlet {

// Why an operation failed, as one readable line.
struct Error {
    std::string message;
};

// A value or the error that prevented it (the shape of C++23's std::expected).
template <typename T>
class Result {
  public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Precondition: ok().
    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Precondition: !ok().
    const Error& error() const { return std::get<1>(data_); }

  private:
    std::variant<T, Error> data_;
};

}  // namespace marlet
