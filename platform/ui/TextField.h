#pragma once
// A one-line editable text: placeholder, border or background picture, clear button, views on the left and
// right, and the keyboard settings of TextInputTraits. A tap makes it first responder (when its delegate
// lets it begin), which brings up the keyboard; resigning ends editing and dismisses it.
//
// Editing: every change the user makes (keys, a chosen candidate, paste, cut, backspace) is first offered to
// the delegate's shouldChangeCharactersInRange with the UTF-16 range it replaces; a change it refuses leaves
// text and selection alone. An accepted change moves the caret after the new text, sends
// ControlEventEditingChanged and posts kTextFieldTextDidChangeNotification. Text set in code (setText) asks
// nobody and tells nobody, as on the platform. The return key asks textFieldShouldReturn; when that answers
// true and someone listens for ControlEventEditingDidEndOnExit, that event goes out and editing ends.
//
// Drawing: the text (dots for secure entry, one per composed character) in textRectForBounds, or while
// editing in editingRectForBounds, scrolled sideways so that the caret stays in view; the placeholder in
// placeholderRectForBounds while the text is empty. Subclasses move the parts by overriding the rectangle
// functions and change the look with drawTextInRect and drawPlaceholderInRect. A one-line shrink
// (adjustsFontSizeToFitWidth) takes whole point sizes down to minimumFontSize.
//
// Defaults: system font of 12 points, black text, left alignment, no border, content at the top, clear
// button never, capitalisation of sentences.
//
// Main thread only.

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ParagraphStyle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextInputBuffer.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

class TextField;

// Posted on the default centre with the field (a std::shared_ptr<TextField>) as object.
inline constexpr std::string_view kTextFieldTextDidBeginEditingNotification =
    "TextFieldTextDidBeginEditingNotification";
inline constexpr std::string_view kTextFieldTextDidChangeNotification = "TextFieldTextDidChangeNotification";
inline constexpr std::string_view kTextFieldTextDidEndEditingNotification = "TextFieldTextDidEndEditingNotification";

// Numbered as the platform numbers them.
enum class TextBorderStyle : int { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class TextFieldViewMode : int { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

// Every function is optional; the defaults allow everything.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    // False keeps the field from editing (no keyboard): screens open a picker instead.
    virtual bool textFieldShouldBeginEditing(TextField& textField) {
        (void)textField;
        return true;
    }
    virtual void textFieldDidBeginEditing(TextField& textField) { (void)textField; }
    // False keeps the field first responder.
    virtual bool textFieldShouldEndEditing(TextField& textField) {
        (void)textField;
        return true;
    }
    virtual void textFieldDidEndEditing(TextField& textField) { (void)textField; }
    // The user replaces `range` (UTF-16 units of the current text) with `replacement` ("" deletes).
    virtual bool shouldChangeCharactersInRange(TextField& textField, base::text::Range range,
                                               std::string_view replacement) {
        (void)textField;
        (void)range;
        (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(TextField& textField) {
        (void)textField;
        return true;
    }
    virtual bool textFieldShouldReturn(TextField& textField) {
        (void)textField;
        return true;
    }
};

class TextField : public Control, public TextInput, public MenuActionTarget {
public:
    static constexpr double kDefaultFontSize = 12;
    static constexpr double kClearButtonSize = 19;
    static constexpr double kCaretWidth = 2;

    static std::shared_ptr<TextField> create(const gfx::Rect& frame = {});
    explicit TextField(const gfx::Rect& frame = {});
    ~TextField() override;

    // --- Text
    const std::string& text() const override { return buffer_.text(); }
    // Replaces the text without asking the delegate; the caret goes to the end.
    void setText(std::string_view text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& font);
    const gfx::Color& textColor() const { return textColor_; }
    void setTextColor(const gfx::Color& color);
    gfx::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(gfx::TextAlignment alignment);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size);
    // The font the text is drawn with now: the font, or the shrunk one.
    gfx::Font fontForDrawing() const;

    // --- Look
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style);
    // Stretched over borderRectForBounds in place of the border; the disabled one while disabled.
    const gfx::ImagePtr& background() const { return background_; }
    void setBackground(gfx::ImagePtr image);
    const gfx::ImagePtr& disabledBackground() const { return disabledBackground_; }
    void setDisabledBackground(gfx::ImagePtr image);

    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode);
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }
    const ViewPtr& leftView() const { return leftView_; }
    void setLeftView(ViewPtr view);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode mode);
    const ViewPtr& rightView() const { return rightView_; }
    void setRightView(ViewPtr view);
    TextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(TextFieldViewMode mode);
    // Whether each part shows now (mode, editing state and text).
    bool isClearButtonShown() const;
    bool isLeftViewShown() const;
    bool isRightViewShown() const;

    // --- Editing
    bool isEditing() const { return editing_; }
    bool isEditingText() const override { return editing_; }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
    base::text::Range selectedRange() const override { return buffer_.selectedRange(); }
    void setSelectedRange(base::text::Range range) override;
    // Where the caret for a UTF-16 position is drawn, in the field's coordinates (in the editing rectangle
    // while editing, else in the text rectangle).
    gfx::Rect caretRectForPosition(size_t position) const;
    // The UTF-16 position (a character boundary) nearest to a point of the field.
    size_t closestPositionToPoint(gfx::Point point) const;

    // --- Geometry, overridable
    virtual gfx::Rect borderRectForBounds(const gfx::Rect& bounds) const;
    virtual gfx::Rect textRectForBounds(const gfx::Rect& bounds) const;
    virtual gfx::Rect placeholderRectForBounds(const gfx::Rect& bounds) const;
    virtual gfx::Rect editingRectForBounds(const gfx::Rect& bounds) const;
    virtual gfx::Rect clearButtonRectForBounds(const gfx::Rect& bounds) const;
    virtual gfx::Rect leftViewRectForBounds(const gfx::Rect& bounds) const;
    virtual gfx::Rect rightViewRectForBounds(const gfx::Rect& bounds) const;
    // Draw the text (or the dots) and the placeholder in their rectangles.
    virtual void drawTextInRect(gfx::Context& context, const gfx::Rect& rect);
    virtual void drawPlaceholderInRect(gfx::Context& context, const gfx::Rect& rect);

    // --- TextInput (the keyboard calls these)
    bool insertText(std::string_view text) override;
    bool deleteBackward() override;
    bool returnKeyPressed() override;

    // --- Responder
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Copy and cut with a selection (never for secure entry), paste with a text on the pasteboard, select
    // all with text, while editing.
    bool canPerformAction(std::string_view action, const Responder* sender) const override;
    bool performMenuAction(std::string_view action) override;

    // --- View
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

protected:
    void endTrackingWithTouch(const Touch& touch, const Event& event) override;
    void didResignFirstResponder() override;
    void stateDidChange() override;
    void textInputTraitsDidChange() override { setNeedsDisplay(); }

private:
    // The user's change: offered to the delegate, then applied and announced.
    bool changeCharacters(base::text::Range range, std::string_view replacement);
    void textDidChange();
    void clearButtonTapped();
    void postNotice(std::string_view name);
    bool shows(TextFieldViewMode mode, bool needsText) const;
    void replaceSideView(ViewPtr& slot, ViewPtr view);
    // The rectangle the text lives in now (editing or not).
    gfx::Rect currentTextRect() const;
    std::string displayText() const;
    // The display text's width up to a UTF-16 position of the text.
    double widthTo(size_t position, const gfx::Font& font) const;
    // Where the display text starts inside `rect` (alignment, vertical alignment, sideways scroll).
    gfx::Point textOrigin(const gfx::Rect& rect, const gfx::Font& font) const;
    gfx::EdgeInsets borderInsets() const;

    TextInputBuffer buffer_;
    std::string placeholder_;
    gfx::Font font_;
    gfx::Color textColor_ = gfx::Color::blackColor();
    gfx::TextAlignment alignment_ = gfx::TextAlignment::Left;
    bool adjustsFontSize_ = false;
    double minimumFontSize_ = 0;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    gfx::ImagePtr background_;
    gfx::ImagePtr disabledBackground_;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    bool clearsOnBeginEditing_ = false;
    ViewPtr leftView_;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never;
    ViewPtr rightView_;
    TextFieldViewMode rightViewMode_ = TextFieldViewMode::Never;
    ButtonPtr clearButton_;
    bool editing_ = false;
    std::weak_ptr<TextFieldDelegate> delegate_;
    base::SequenceChecker sequence_;
};

using TextFieldPtr = std::shared_ptr<TextField>;

} // namespace ui
