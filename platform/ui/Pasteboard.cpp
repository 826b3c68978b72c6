#include "platform/ui/Pasteboard.h"

#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/Text.h"

namespace ui {

Pasteboard& Pasteboard::general() {
    static base::NoDestructor<Pasteboard> pasteboard;
    return *pasteboard;
}

void Pasteboard::setString(std::string_view text) {
    base::assertMainThread();
    // One item at a time: a new text replaces a picture, as a copy does on the device.
    string_ = base::text::toValidUtf8(text);
    image_.reset();
    ++changeCount_;
}

void Pasteboard::setImage(gfx::ImagePtr image) {
    base::assertMainThread();
    image_ = std::move(image);
    string_.reset();
    ++changeCount_;
}

void Pasteboard::resetForTesting() {
    string_.reset();
    image_.reset();
    changeCount_ = 0;
}

} // namespace ui
