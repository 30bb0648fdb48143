#pragma once

#include <utility>
#include <variant>

namespace velmora {

// The part of C++23's std::expected the write layer needs; reading the side that is not there
// throws (std::bad_variant_access) rather than read garbage.
template <typename T, typename E> class Expected {
public:
    Expected(T value) : held(std::in_place_index<0>, std::move(value)) {}
    Expected(E reason) : held(std::in_place_index<1>, std::move(reason)) {}

    bool has_value() const { return held.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T &operator*() & { return std::get<0>(held); }
    const T &operator*() const & { return std::get<0>(held); }
    T &&operator*() && { return std::get<0>(std::move(held)); }
    T *operator->() { return &std::get<0>(held); }
    const T *operator->() const { return &std::get<0>(held); }
    const E &error() const { return std::get<1>(held); }

private:
    std::variant<T, E> held;
};

} // namespace velmora
