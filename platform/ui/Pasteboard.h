#pragma once
// The general pasteboard: what Copy put there last, a text or a picture, for Paste to take. Every change counts
// up changeCount(), as the platform's does, so a reader can tell that something new was copied.
//
// Texts are shared with the desktop's clipboard where the host installs one (the window host does): a text
// copied here reaches other programs, and a text another program copied is what Paste takes. Pictures stay in
// the process. Without a desktop clipboard (headless runs, tests) everything lives as long as the process.
//
// Main thread only.

#include "platform/gfx/Image.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// The desktop's clipboard, as a host offers it.
class SystemClipboard {
public:
    virtual ~SystemClipboard() = default;
    // The clipboard's text; none when it holds no text.
    virtual std::optional<std::string> text() = 0;
    virtual void setText(const std::string& text) = 0;
};

class Pasteboard {
public:
    static Pasteboard& general();

    // The text last put there (here or, with a desktop clipboard, by another program); none when the last
    // thing copied was not a text (or nothing was).
    std::optional<std::string> string() const;
    void setString(std::string_view text);
    bool containsString() const { return string().has_value(); }

    gfx::ImagePtr image() const;
    void setImage(gfx::ImagePtr image);

    uint64_t changeCount() const;

    // The desktop's clipboard to share texts with; nullptr keeps them in the process.
    void setSystemClipboard(std::shared_ptr<SystemClipboard> clipboard);

    // Test fixtures: empty, count back at 0.
    void resetForTesting();

private:
    // Takes a text that another program put on the desktop's clipboard since we last looked.
    void takeSystemText() const;

    mutable std::optional<std::string> string_;
    mutable gfx::ImagePtr image_;
    mutable uint64_t changeCount_ = 0;
    std::shared_ptr<SystemClipboard> system_;
    // The desktop's text as we last saw or set it: only a change from it is another program's copy.
    mutable std::optional<std::string> lastSystemText_;
    base::SequenceChecker sequence_;
};

} // namespace ui
