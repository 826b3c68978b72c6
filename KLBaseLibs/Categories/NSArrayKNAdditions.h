#pragma once
// Sending one call to every element of a list: the way models tell their delegate lists what happened.
//
// perform() walks a copy taken first, so a delegate that adds or removes itself during the call is safe,
// and skips elements that do not implement the interface (the optional operation is "not implemented").
// Lists of weak references skip the elements that are gone.

#include "platform/base/Value.h"

#include <memory>
#include <string_view>
#include <vector>

struct NSArrayKNAdditions {
    template <class Interface, class Element, class Call>
    static void perform(const std::vector<std::shared_ptr<Element>>& array, Call&& call) {
        const std::vector<std::shared_ptr<Element>> copy = array;
        for (const auto& element : copy) {
            if (auto target = std::dynamic_pointer_cast<Interface>(element)) {
                call(*target);
            }
        }
    }

    template <class Interface, class Element, class Call>
    static void perform(const std::vector<std::weak_ptr<Element>>& array, Call&& call) {
        const std::vector<std::weak_ptr<Element>> copy = array;
        for (const auto& weak : copy) {
            if (auto target = std::dynamic_pointer_cast<Interface>(weak.lock())) {
                call(*target);
            }
        }
    }

    // The first element of that type (or a subtype); nullptr when there is none.
    template <class T, class Element>
    static std::shared_ptr<T> objectWithClass(const std::vector<std::shared_ptr<Element>>& array) {
        for (const auto& element : array) {
            if (auto match = std::dynamic_pointer_cast<T>(element)) {
                return match;
            }
        }
        return nullptr;
    }

    // The first dictionary whose value under the key equals the value; null when there is none.
    static base::Value objectWithValue(const base::Array& array, const base::Value& value, std::string_view key);
};
