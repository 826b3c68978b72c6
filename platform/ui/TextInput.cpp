/*
 * Stores keyboard settings and runs the edit-menu commands for views that take typed text. Each
 * setter writes its value before calling the change hook, so an override already reads the new
 * setting. The commands reach the text only through the input's virtual functions, and performing
 * one first repeats the check that decides whether it is offered.
 */
#include "platform/ui/TextInput.h"

#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextInputBuffer.h"

namespace ui {

void TextInput::setTextInputTraits(const TextInputTraits& traits) {
    sequence_.check();
    traits_ = traits;
    textInputTraitsDidChange();
}

void TextInput::setKeyboardType(KeyboardType type) {
    sequence_.check();
    traits_.keyboardType = type;
    textInputTraitsDidChange();
}

void TextInput::setReturnKeyType(ReturnKeyType type) {
    sequence_.check();
    traits_.returnKeyType = type;
    textInputTraitsDidChange();
}

void TextInput::setEnablesReturnKeyAutomatically(bool enables) {
    sequence_.check();
    traits_.enablesReturnKeyAutomatically = enables;
    textInputTraitsDidChange();
}

void TextInput::setSecureTextEntry(bool secure) {
    sequence_.check();
    traits_.secureTextEntry = secure;
    textInputTraitsDidChange();
}

void TextInput::setAutocapitalizationType(AutocapitalizationType type) {
    sequence_.check();
    traits_.autocapitalizationType = type;
    textInputTraitsDidChange();
}

void TextInput::setAutocorrectionType(AutocorrectionType type) {
    sequence_.check();
    traits_.autocorrectionType = type;
    textInputTraitsDidChange();
}

// An empty optional means "not an edit command", which differs from false: TextView passes the
// former on to its base class and takes the latter as final.
std::optional<bool> TextInput::canPerformEditAction(std::string_view action) const {
    const base::text::Range selection = selectedRange();
    if (action == "copy" || action == "cut") {
        return isEditingText() && selection.length > 0 && !textInputTraits().secureTextEntry;
    }
    if (action == "paste") {
        return isEditingText() && Pasteboard::general().containsString();
    }
    if (action == "selectAll") {
        return isEditingText() && selection.length < base::text::utf16Length(text());
    }
    return std::nullopt;
}

bool TextInput::performEditAction(std::string_view action) {
    sequence_.check();
    // Unknown and currently impossible actions both stop here. For paste, this check is also what
    // allows the string to be dereferenced below.
    if (!canPerformEditAction(action).value_or(false)) {
        return false;
    }
    if (action == "selectAll") {
        setSelectedRange({0, base::text::utf16Length(text())});
        return true;
    }
    if (action == "paste") {
        insertText(*Pasteboard::general().string());
        return true;
    }
    // The selection counts UTF-16 units while text() is UTF-8, so a scratch buffer does the
    // conversion.
    TextInputBuffer copy;
    copy.setText(text());
    Pasteboard::general().setString(copy.substring(selectedRange()));
    if (action == "cut") {
        // The selection still stands, so inserting nothing removes it, if the input's rule agrees.
        insertText("");
    }
    return true;
}

} // namespace ui
