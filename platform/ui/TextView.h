#pragma once
// A scrolling, multi-line editable text. The text wraps at word boundaries inside the width less the text
// insets, the content size follows the text, and while editing the content scrolls so that the caret shows.
// A tap makes it first responder (when editable and the delegate lets it begin), which brings up the
// keyboard; resigning ends editing and dismisses it.
//
// Editing: every change the user makes (keys, a chosen candidate, paste, cut, backspace, and the return key,
// which offers "\n") is first offered to the delegate's shouldChangeTextInRange with the UTF-16 range it
// replaces; a refused change leaves text and selection alone. After an accepted change the delegate hears
// textViewDidChangeSelection, then textViewDidChange, and kTextViewTextDidChangeNotification is posted. A
// selection moved by a tap or in code is reported with textViewDidChangeSelection. Text set in code asks and
// tells nobody.
//
// The delegate is also the scroll view's delegate.
//
// Defaults: system font of 12 points, black text, left alignment, editable, no data detectors, a white
// background.
//
// Main thread only.

#include "platform/gfx/Font.h"
#include "platform/gfx/ParagraphStyle.h"
#include "platform/gfx/TextLine.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextInputBuffer.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class TextView;

// Posted on the default centre with the text view (a std::shared_ptr<TextView>) as object.
inline constexpr std::string_view kTextViewTextDidBeginEditingNotification = "TextViewTextDidBeginEditingNotification";
inline constexpr std::string_view kTextViewTextDidChangeNotification = "TextViewTextDidChangeNotification";
inline constexpr std::string_view kTextViewTextDidEndEditingNotification = "TextViewTextDidEndEditingNotification";

// Which kinds of data the text view would turn into links, as bits numbered as the platform numbers them.
// Recorded; the stand-in shows no links.
enum DataDetectorTypes : unsigned {
    DataDetectorTypeNone = 0,
    DataDetectorTypePhoneNumber = 1u << 0,
    DataDetectorTypeLink = 1u << 1,
    DataDetectorTypeAddress = 1u << 2,
    DataDetectorTypeCalendarEvent = 1u << 3,
    DataDetectorTypeAll = ~0u,
};

// Every function is optional; the defaults allow everything.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView& textView) {
        (void)textView;
        return true;
    }
    virtual void textViewDidBeginEditing(TextView& textView) { (void)textView; }
    virtual bool textViewShouldEndEditing(TextView& textView) {
        (void)textView;
        return true;
    }
    virtual void textViewDidEndEditing(TextView& textView) { (void)textView; }
    // The user replaces `range` (UTF-16 units) with `text` ("\n" for the return key, "" to delete).
    virtual bool shouldChangeTextInRange(TextView& textView, base::text::Range range, std::string_view text) {
        (void)textView;
        (void)range;
        (void)text;
        return true;
    }
    virtual void textViewDidChange(TextView& textView) { (void)textView; }
    virtual void textViewDidChangeSelection(TextView& textView) { (void)textView; }
};

class TextView : public ScrollView, public TextInput, public MenuActionTarget {
public:
    static constexpr double kDefaultFontSize = 12;
    // Room between the bounds and the text.
    static constexpr gfx::EdgeInsets kTextInsets{8, 8, 8, 8};
    static constexpr double kCaretWidth = 2;

    static std::shared_ptr<TextView> create(const gfx::Rect& frame = {});
    explicit TextView(const gfx::Rect& frame = {});
    ~TextView() override;

    // --- Text
    const std::string& text() const override { return buffer_.text(); }
    // Replaces the text without asking the delegate; the caret goes to the end.
    void setText(std::string_view text);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& font);
    const gfx::Color& textColor() const { return textColor_; }
    void setTextColor(const gfx::Color& color);
    gfx::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(gfx::TextAlignment alignment);
    bool isEditable() const { return editable_; }
    // Turning editing off while editing ends it.
    void setEditable(bool editable);
    unsigned dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(unsigned types) { dataDetectorTypes_ = types; }

    // --- Editing
    bool isEditing() const { return editing_; }
    bool isEditingText() const override { return editing_; }
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);
    base::text::Range selectedRange() const override { return buffer_.selectedRange(); }
    void setSelectedRange(base::text::Range range) override;
    // Where the caret for a UTF-16 position is drawn, in content coordinates.
    gfx::Rect caretRectForPosition(size_t position) const;
    // The UTF-16 position nearest to a point in content coordinates.
    size_t closestPositionToPoint(gfx::Point point) const;
    void scrollRangeToVisible(base::text::Range range);
    // The laid-out lines (UTF-16 ranges of the text), top to bottom.
    const std::vector<gfx::TextLine>& lines() const;

    // --- TextInput (the keyboard calls these)
    bool insertText(std::string_view text) override;
    bool deleteBackward() override;
    bool returnKeyPressed() override;

    // --- Responder
    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool canPerformAction(std::string_view action, const Responder* sender) const override;
    bool performMenuAction(std::string_view action) override;

    // --- View
    // The width given (or the current one) and the height of the text with the insets.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;

protected:
    void didResignFirstResponder() override;
    void ownTouchesEnded(const TouchSet& touches, const Event& event) override;

private:
    class ContentView;

    bool changeText(base::text::Range range, std::string_view text);
    void textLayoutChanged();
    void postNotice(std::string_view name);
    void revealCaret();
    double lineHeight() const;
    double layoutWidth() const;
    // The line holding a position (the caret after a final line break sits on a line of its own, past the
    // last one).
    size_t lineIndexForPosition(size_t position) const;
    double lineX(const gfx::TextLine& line) const;

    TextInputBuffer buffer_;
    gfx::Font font_;
    gfx::Color textColor_ = gfx::Color::blackColor();
    gfx::TextAlignment alignment_ = gfx::TextAlignment::Left;
    bool editable_ = true;
    unsigned dataDetectorTypes_ = DataDetectorTypeNone;
    bool editing_ = false;
    std::weak_ptr<TextViewDelegate> delegate_;
    std::shared_ptr<ContentView> content_;
    mutable std::vector<gfx::TextLine> lines_;
    mutable bool linesValid_ = false;
    mutable double linesWidth_ = -1;
};

using TextViewPtr = std::shared_ptr<TextView>;

} // namespace ui
