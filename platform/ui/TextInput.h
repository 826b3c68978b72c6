#pragma once
// What the keyboard (and the edit menu) drive in a view that takes typed text: text fields, text views and the
// field of a search bar. Every change goes through the input's own rule (its delegate's should-change), so
// typed text, a chosen input-method candidate, a paste and a backspace are offered to the client exactly as
// a change made with the keyboard would be.
//
// Positions and ranges count UTF-16 units, as the client's delegates do.
//
// Main thread only.

#include "platform/base/Text.h"
#include "platform/ui/TextInputTraits.h"
#include "platform/base/SequenceChecker.h"

#include <optional>
#include <string>
#include <string_view>

namespace ui {

class TextInput {
public:
    virtual ~TextInput() = default;

    // --- Keyboard settings, read by the keyboard when the input becomes first responder.
    const TextInputTraits& textInputTraits() const { return traits_; }
    void setTextInputTraits(const TextInputTraits& traits);
    KeyboardType keyboardType() const { return traits_.keyboardType; }
    void setKeyboardType(KeyboardType type);
    ReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
    void setReturnKeyType(ReturnKeyType type);
    bool enablesReturnKeyAutomatically() const { return traits_.enablesReturnKeyAutomatically; }
    void setEnablesReturnKeyAutomatically(bool enables);
    bool isSecureTextEntry() const { return traits_.secureTextEntry; }
    void setSecureTextEntry(bool secure);
    AutocapitalizationType autocapitalizationType() const { return traits_.autocapitalizationType; }
    void setAutocapitalizationType(AutocapitalizationType type);
    AutocorrectionType autocorrectionType() const { return traits_.autocorrectionType; }
    void setAutocorrectionType(AutocorrectionType type);

    virtual const std::string& text() const = 0;
    bool hasText() const { return !text().empty(); }

    // Replaces the selection with `text` when the input's rule allows it; true when the text changed (or the
    // rule took the change on itself and said no).
    virtual bool insertText(std::string_view text) = 0;
    // Removes the selection, or the composed character before the caret (an emoji goes as its two units).
    virtual bool deleteBackward() = 0;
    // The return key: a field asks its delegate and may end editing, a multi-line input offers "\n".
    // False when nothing was done (the key is disabled, or the input is not editing).
    virtual bool returnKeyPressed() = 0;

    virtual base::text::Range selectedRange() const = 0;
    virtual void setSelectedRange(base::text::Range range) = 0;
    // Whether the input takes keys now (it is first responder and editing).
    virtual bool isEditingText() const = 0;

    // The edit-menu commands every text input offers while editing: "copy" and "cut" with a selection
    // (never for secure entry), "paste" with a text on the general pasteboard, "selectAll" when not all is
    // selected. None for any other action (the caller asks on up the responder chain).
    std::optional<bool> canPerformEditAction(std::string_view action) const;
    // Cut and paste go through insertText, so the input's should-change rule sees them. False for actions
    // that are not edit commands or cannot be done now.
    bool performEditAction(std::string_view action);

protected:
    // After any setting changed; inputs redraw here.
    virtual void textInputTraitsDidChange() {}
    // The return key may be pressed: not with an empty text when it is enabled only with text.
    bool isReturnKeyAllowed() const { return !traits_.enablesReturnKeyAutomatically || hasText(); }

private:
    TextInputTraits traits_;
    base::SequenceChecker sequence_;
};

} // namespace ui
