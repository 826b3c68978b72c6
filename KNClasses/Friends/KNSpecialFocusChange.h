#pragma once
// Adding or dropping a special focus from a friends list or its search: a 21st is refused with the alert
// before anything is sent; the outcome shows briefly on the given view, and `changed` runs once the server
// took it, after the stored special-focus list was asked for again.
//
// Main thread only.

#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>

class KCGeneralRequestAssistant;

struct KNSpecialFocusChange {
    // The request under way; nothing when refused.
    static std::shared_ptr<KCGeneralRequestAssistant> change(int64_t uid, bool isFocus, const ui::ViewPtr& messageView,
                                                             std::function<void()> changed);
};
