#pragma once
// The result of an operation that can fail: the value, or the error that says why. The error type is the
// caller's to choose (a reason for the log as std::string, a code, a status); the API layer keeps KCError.
//
//     base::Expected<Config, std::string> load(const Path& path);
//     auto config = load(path);
//     if (!config) { log(config.error()); return; }
//     use(*config);
//
//     return base::unexpected("no such file");   // failure
//     return config;                              // success
//
// Expected<void, E> is a success without a value. The names follow std::expected, so that the move to it is
// a rename. Not an exception carrier: value() on a failure stops the program.

#include <cstdlib>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

namespace base {

template <class E> struct Unexpected { E error; };

template <class E> Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return {std::forward<E>(error)};
}
// A string literal stands for a std::string-like error type.
inline Unexpected<const char*> unexpected(const char* error) {
    return {error};
}

// A type with a value or an error (Expected, std::expected), which compares as a whole rather than as a value.
template <class U>
concept ResultLike = requires(const U& u) {
    u.has_value();
    u.error();
};

template <class T, class E> class [[nodiscard]] Expected {
public:
    Expected() requires std::is_default_constructible_v<T> : state_(std::in_place_index<0>) {}
    template <class U = T>
    requires std::is_constructible_v<T, U&&> &&(!std::is_same_v<std::remove_cvref_t<U>, Expected>)Expected(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class G>
    requires std::is_constructible_v<E, G&&> Expected(Unexpected<G> failure)
        : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() & { return *get(); }
    const T& value() const& { return *get(); }
    T&& value() && { return std::move(*get()); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*get()); }
    T* operator->() { return get(); }
    const T* operator->() const { return get(); }
    template <class U> T value_or(U&& fallback) const& {
        return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
    }
    // A temporary gives its value up rather than copying it (a read document can be large).
    template <class U> T value_or(U&& fallback) && {
        return has_value() ? std::move(std::get<0>(state_)) : static_cast<T>(std::forward<U>(fallback));
    }

    // Only on a failure.
    const E& error() const& { return *failure(); }
    E& error() & { return *failure(); }

    // The next step on the value, or this failure: read(file).and_then(decode) fails with whichever failed.
    template <class F> auto and_then(F&& next) const& -> std::invoke_result_t<F, const T&> {
        if (!has_value()) {
            return Unexpected<E>{error()};
        }
        return std::invoke(std::forward<F>(next), value());
    }
    template <class F> auto and_then(F&& next) && -> std::invoke_result_t<F, T&&> {
        if (!has_value()) {
            return Unexpected<E>{std::move(*failure())};
        }
        return std::invoke(std::forward<F>(next), std::move(*get()));
    }

    // As std::expected: equal to a value when holding an equal one; two results when both hold equal values or
    // equal errors.
    template <class U>
    requires(!ResultLike<U>) friend bool operator==(const Expected& x, const U& value) {
        return x.has_value() && *x == value;
    }
    friend bool operator==(const Expected& x, const Expected& y) {
        if (x.has_value() != y.has_value()) {
            return false;
        }
        return x.has_value() ? *x == *y : x.error() == y.error();
    }

private:
    T* get() const {
        if (!has_value()) {
            std::abort(); // the caller did not check
        }
        return const_cast<T*>(&std::get<0>(state_));
    }
    E* failure() const {
        if (has_value()) {
            std::abort();
        }
        return const_cast<E*>(&std::get<1>(state_));
    }

    std::variant<T, E> state_;
};

template <class E> class [[nodiscard]] Expected<void, E> {
public:
    Expected() = default;
    template <class G>
    requires std::is_constructible_v<E, G&&> Expected(Unexpected<G> failure)
        : failure_(std::move(failure.error)), failed_(true) {}

    bool has_value() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return has_value(); }
    void value() const {
        if (failed_) {
            std::abort();
        }
    }
    const E& error() const& {
        if (!failed_) {
            std::abort();
        }
        return failure_;
    }

private:
    E failure_{};
    bool failed_ = false;
};

} // namespace base
