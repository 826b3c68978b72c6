/*
 * Holds one copied item, a text or a picture, and keeps its text in step with the desktop's
 * clipboard when there is one. Nothing announces a foreign copy, so each read first calls
 * takeSystemText(), which may replace the item and count a change. That is why const getters alter
 * mutable fields.
 */
#include "platform/ui/Pasteboard.h"

#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"

namespace ui {

Pasteboard& Pasteboard::general() {
    static base::NoDestructor<Pasteboard> pasteboard;
    static const base::ResetRegistry::Registration reset("ui::Pasteboard", [] { general().resetForTesting(); });
    return *pasteboard;
}

void Pasteboard::takeSystemText() const {
    base::assertMainThread();
    if (!system_) {
        return;
    }
    std::optional<std::string> text = system_->text();
    // No text on the desktop, or the text already seen, leaves the current item alone. So a
    // picture set here survives reads while the desktop's text stays the same.
    if (!text || text == lastSystemText_) {
        return;
    }
    // Remembers the text as the desktop gave it, before the UTF-8 repair; the repaired form could
    // differ from it on every read and count as a new copy each time.
    lastSystemText_ = text;
    string_ = base::text::toValidUtf8(*text);
    image_.reset();
    ++changeCount_;
}

std::optional<std::string> Pasteboard::string() const {
    takeSystemText();
    return string_;
}

gfx::ImagePtr Pasteboard::image() const {
    takeSystemText();
    return image_;
}

uint64_t Pasteboard::changeCount() const {
    takeSystemText();
    return changeCount_;
}

void Pasteboard::setString(std::string_view text) {
    sequence_.check();
    base::assertMainThread();
    // One item at a time: a new text replaces a picture, as a copy does on the device.
    string_ = base::text::toValidUtf8(text);
    image_.reset();
    ++changeCount_;
    if (system_) {
        system_->setText(*string_);
        // Our own text is noted as seen, so the next read does not count it a second time.
        lastSystemText_ = string_;
    }
}

void Pasteboard::setSystemClipboard(std::shared_ptr<SystemClipboard> clipboard) {
    sequence_.check();
    base::assertMainThread();
    system_ = std::move(clipboard);
    // Whatever the desktop holds is what Paste takes next, as in any desktop program.
    lastSystemText_.reset();
}

void Pasteboard::setImage(gfx::ImagePtr image) {
    sequence_.check();
    base::assertMainThread();
    image_ = std::move(image);
    string_.reset();
    ++changeCount_;
}

void Pasteboard::resetForTesting() {
    sequence_.check();
    string_.reset();
    image_.reset();
    changeCount_ = 0;
    system_.reset();
    lastSystemText_.reset();
}

} // namespace ui
