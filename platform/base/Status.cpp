/*
 * Builds a Status's log text, such as "file 2: cannot open x".
 */
#include "platform/base/Status.h"

namespace base {

std::string Status::toString() const {
    std::string text = domain_ + ' ' + std::to_string(code_);
    if (!message_.empty()) {
        text += ": " + message_;
    }
    return text;
}

} // namespace base
