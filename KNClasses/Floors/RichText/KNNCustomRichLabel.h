#pragma once
// The view that draws rich-text elements laid out elsewhere (a KNNCustomRichText's richData) and turns
// touches on them into actions. Drawing never measures: every line piece is drawn at its stored origin, so
// the label must be given the fonts the elements were measured with.
//
// Touches: the element under a finger is highlighted while it is held (types 2, 3, 4, 8 are touchable);
// lifting the finger on it reports the user (3, 4), the link (8) or a title's action type (2, when not 0)
// to the delegate, or, while a target and action are set, sends only the action. A touch that does not start
// on a touchable element, or moves, goes on to the touches responder and ends in attributedLabelNoAction.
// A long press off the touchable elements shows the edit menu with Copy (when enableCopy is on), which puts
// the joined element texts on the pasteboard.
//
// The label can also lay a text out itself (setRichText and siblings), with its own font.
//
// Make it with create(): the long-press recogniser needs the label owned. Main thread only.

#include "KCCommon/KCUser.h"
#include "KNClasses/Floors/RichText/KNNElementBase.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/View.h"

#include <cfloat>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class LongPressGestureRecognizer;
}

// What a label reports; every operation is optional.
class KNNCustomRichLabelDelegate {
public:
    virtual ~KNNCustomRichLabelDelegate() = default;
    // A mention or a comment author's name: the user's id and name.
    virtual void attributedLabelAtAction(const std::shared_ptr<KCUser>& user) { (void)user; }
    virtual void attributedLabelLinkAction(const std::string& url) { (void)url; }
    // A title element whose action type is not 0.
    virtual void attributedLabelAction(int32_t actionType) { (void)actionType; }
    // A tap that did not start on a touchable element, or moved away from it.
    virtual void attributedLabelNoAction() {}
};

class KNNCustomRichLabel : public ui::View, public ui::GestureRecognizerDelegate, public ui::MenuActionTarget {
public:
    static std::shared_ptr<KNNCustomRichLabel> create(const gfx::Rect& frame = {});
    // Use create(); a label made directly has no long press until attachTapHandler().
    explicit KNNCustomRichLabel(const gfx::Rect& frame = {});
    ~KNNCustomRichLabel() override;

    // Turns interaction on and adds the long-press recogniser (once).
    void attachTapHandler();

    // --- What is drawn
    const std::optional<KNNElementArray>& richData() const { return richData_; }
    void setRichData(std::optional<KNNElementArray> elements);
    const std::optional<gfx::Font>& font() const { return font_; }
    void setFont(std::optional<gfx::Font> font);
    // Pieces of elements whose style is 1.
    const std::optional<gfx::Font>& boldFont() const { return boldFont_; }
    void setBoldFont(std::optional<gfx::Font> font) { boldFont_ = std::move(font); }
    const std::optional<gfx::Color>& textColor() const { return textColor_; }
    void setTextColor(std::optional<gfx::Color> color);
    const std::optional<gfx::Color>& linkColor() const { return linkColor_; }
    void setLinkColor(std::optional<gfx::Color> color);
    // Plain text while highlighted.
    const std::optional<gfx::Color>& highlightTextColor() const { return highlightTextColor_; }
    void setHighlightTextColor(std::optional<gfx::Color> color) { highlightTextColor_ = color; }
    // Kept for callers.
    const std::optional<gfx::Color>& highlightLinkColor() const { return highlightLinkColor_; }
    void setHighlightLinkColor(std::optional<gfx::Color> color) { highlightLinkColor_ = color; }
    // Behind the pressed element and the copy selection.
    const std::optional<gfx::Color>& highlightBgColor() const { return highlightBgColor_; }
    void setHighlightBgColor(std::optional<gfx::Color> color);

    // --- Settings of the label's own layouts
    gfx::Point originalPnt() const { return originalPnt_; }
    void setOriginalPnt(gfx::Point point) { originalPnt_ = point; }
    double lineSpace() const { return lineSpace_; }
    void setLineSpace(double space) { lineSpace_ = space; }
    int currentLine() const { return currentLine_; }
    void setCurrentLine(int line) { currentLine_ = line; }
    int skipType() const { return skipType_; }
    void setSkipType(int mask) { skipType_ = mask; }
    int parseType() const { return parseType_; }
    void setParseType(int mask) { parseType_ = mask; }
    int clipType() const { return clipType_; }
    void setClipType(int type) { clipType_ = type; }
    double clipValue() const { return clipValue_; }
    void setClipValue(double value) { clipValue_ = value; }

    // --- Whom taps reach
    // Not retained; a delegate that is a view also becomes the touches responder.
    void setDelegate(const std::shared_ptr<KNNCustomRichLabelDelegate>& delegate);
    std::shared_ptr<KNNCustomRichLabelDelegate> delegate() const { return delegate_.lock(); }
    // Not retained: the view that gets the touches the label does not keep.
    void setTouchesResponder(const std::shared_ptr<ui::Responder>& responder) { touchesResponder_ = responder; }
    std::shared_ptr<ui::Responder> touchesResponder() const { return touchesResponder_.lock(); }
    // While the target lives and the action is set, a tap on any touchable element runs only the action.
    void addTarget(const std::shared_ptr<void>& target, std::function<void()> action);
    // Forgets the target (the action stays): cells call it when they are reused.
    void clearTarget() { target_.reset(); }
    bool enableCopy() const { return enableCopy_; }
    void setEnableCopy(bool enable) { enableCopy_ = enable; }
    // The index of the pressed element, -1 when none.
    int linkIndex() const { return linkIndex_; }

    // --- Own layouts, with the label's font (the system font of 16 when none is set)
    void setRichText(std::string_view text, double width);
    void setTitleText(std::string_view text, double width, int32_t actionType);
    void setTextWithoutParsing(std::string_view text, double width);
    // The text as plain text with the range (UTF-16 units) in the colour, laid out in a width of 160; a range
    // that reaches past the end makes the whole text plain.
    void setRangeTextWithoutParsing(std::string_view text, base::text::Range range, std::optional<gfx::Color> color);

    // --- Reading and composing
    std::string getRichText() const;
    gfx::Point lastLineTopRight() const;
    gfx::Rect lastElementFrame() const;
    gfx::Point beginLineTopLeft() const;
    // The first touchable element (types 3, 4, 8, 2) under the point; -1 when none.
    int linkIndexAtPoint(gfx::Point point) const;
    // Nothing while there are no elements.
    void insertRichElement(const KNNElementPtr& element, size_t index);
    // The frame's size from the elements, origin kept (the width argument is not used).
    void updateFrameWithWidth(int width);
    void moveTo(gfx::Point point);

    // --- View
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(std::string_view action, const ui::Responder* sender) const override;
    bool performMenuAction(std::string_view action) override;
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

    // What a long press does (the recogniser calls it in every phase).
    void handleLongPress(ui::GestureRecognizer& recognizer);

private:
    KNNLayoutParams ownParams(double width) const;
    void setUnparsed(std::string_view text, double width, int32_t actionType);
    void finishOwnLayout();
    KNNElementBase* pressedElement() const;
    void releasePressedElement();
    void drawHighlightBackground(gfx::Context& context) const;
    void drawCopyHighlightBackground(gfx::Context& context) const;
    void drawElement(gfx::Context& context, const KNNElementBase& element) const;
    void menuWillShow();
    void menuWillHide();

    std::optional<KNNElementArray> richData_;
    std::optional<gfx::Font> font_;
    std::optional<gfx::Font> boldFont_;
    std::optional<gfx::Color> textColor_;
    std::optional<gfx::Color> linkColor_;
    std::optional<gfx::Color> highlightTextColor_;
    std::optional<gfx::Color> highlightLinkColor_;
    std::optional<gfx::Color> highlightBgColor_;
    gfx::Point originalPnt_;
    double lineSpace_ = 0;
    int linkIndex_ = 0;
    int currentLine_ = 1;
    int skipType_ = 255;
    int parseType_ = 255;
    int clipType_ = 0;
    double clipValue_ = FLT_MAX;
    std::weak_ptr<KNNCustomRichLabelDelegate> delegate_;
    bool enableCopy_ = false;
    std::weak_ptr<void> target_;
    std::function<void()> action_;
    std::weak_ptr<ui::Responder> touchesResponder_;
    ui::MenuController* menu_ = nullptr;
    bool menuVisible_ = false;
    std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
    base::ObserverToken willShowToken_;
    base::ObserverToken willHideToken_;
};
