#pragma once
// A weak handle to a view from inside its own constructor, where weak_from_this() is still empty: the actions
// a panel gives its toolbar buttons and wheels capture it, so an item or control kept by someone else after
// the panel is gone reaches nothing. The handle dies with its owner (make it a member).

#include <memory>

template <class T> class KNSelfHandle {
public:
    explicit KNSelfHandle(T* self) : anchor_(std::make_shared<T*>(self)) {}
    KNSelfHandle(const KNSelfHandle&) = delete;
    KNSelfHandle& operator=(const KNSelfHandle&) = delete;

    // A callable that takes any arguments and runs f(owner) while the owner lives.
    template <class F> auto bind(F f) const {
        return [weak = std::weak_ptr<T*>(anchor_), f = std::move(f)](auto&&...) {
            if (auto self = weak.lock()) {
                f(**self);
            }
        };
    }

private:
    std::shared_ptr<T*> anchor_;
};
