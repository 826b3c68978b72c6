/*
 * Shows a text with emoticon codes through one rich label inside a scroll view.
 * setTextWithFontInfo measures the text, hands the result to the label, sizes the scroll content
 * and keeps the raw string in text_, which Copy and parseText read. The label must stay the only
 * subview, and layoutContent restores that.
 */
#include "KNClasses/Floors/RichText/KNEmotionTextView.h"

#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "platform/base/Regex.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Pasteboard.h"

namespace {

// A code in square brackets, a code in parentheses, or one character (a line break included).
constexpr std::string_view kPiecePattern = R"re((\[[^\[\]]+?\])|(\([^\(\)]+?\))|(.|\n)+?)re";
constexpr std::string_view kCopyAction = "copy";

} // namespace

std::shared_ptr<KNEmotionTextView> KNEmotionTextView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNEmotionTextView>(frame);
    std::weak_ptr<KNEmotionTextView> weak = view;
    // The callback holds the view weakly, since the view owns the recognizer; this needs the
    // shared_ptr, so the constructor cannot do it.
    view->longPress_ = ui::LongPressGestureRecognizer::create(
        base::bindWeak(weak, [](KNEmotionTextView& self, ui::LongPressGestureRecognizer&) { self.longPressAction(); }));
    view->addGestureRecognizer(view->longPress_);
    return view;
}

KNEmotionTextView::KNEmotionTextView(const gfx::Rect& frame)
    : ui::ScrollView(frame), richText_(KNNCustomRichLabel::create()) {
    richText_->setBackgroundColor(gfx::Color::clearColor());
}

KNEmotionTextView::~KNEmotionTextView() {
    if (longPress_) {
        removeGestureRecognizer(longPress_);
    }
}

void KNEmotionTextView::setTextWithFontInfo(std::string_view text, double maxWidth, double fontSize, bool isBold) {
    if (text.empty()) {
        return;
    }
    KNNCustomRichText rich;
    rich.setFontSize(fontSize);
    rich.setBoldFont(isBold);
    rich.setRichText(text, maxWidth > 0 ? maxWidth : gfx::Screen::bounds().width() - 20);

    font_ = isBold ? gfx::Font::boldSystemFont(fontSize) : gfx::Font::systemFont(fontSize);
    richText_->setFont(font_);
    // The colour is read at this moment, so setTextColor must come before this method to affect
    // the label.
    richText_->setTextColor(textColor_);
    richText_->setRichData(rich.richData());
    richText_->setFrame({10, 5, rich.width(), rich.height()});
    setContentSize({rich.width(), rich.height() + 5});
    // Copy uses this string, not the label's data. setText changes only this string and leaves the
    // label as it was.
    text_ = std::string(text);
    layoutContent();
}

void KNEmotionTextView::layoutContent() {
    // Each removal must shorten subviews() for the loop to end. The label is removed too, but
    // richText_ keeps it alive until it is added back.
    while (!subviews().empty()) {
        subviews().back()->removeFromSuperview();
    }
    addSubview(richText_);
}

void KNEmotionTextView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    // Only when something else got in: adding the label again would ask for another layout.
    if (subviews().size() != 1 || subviews().front() != richText_) {
        layoutContent();
    }
}

void KNEmotionTextView::parseText() {
    subTextArray_.clear();
    if (!text_.empty()) {
        // The text "a[ok](hi)b" splits into "a", "[ok]", "(hi)" and "b". Empty brackets match no
        // code and come out as two single characters.
        for (const auto& match : base::Regex(kPiecePattern).findAll(text_)) {
            subTextArray_.push_back(match.text());
        }
    }
    layoutContent();
}

void KNEmotionTextView::calcCurrentPoint(gfx::Size size) {
    const double x = currentPoint_.x + size.width;
    // In a view 320 wide the limit is 300: from x 290 a piece 20 wide would reach 310, so the
    // point goes to x 10 and down by the height of that piece.
    if (x > frame().width() - 20) {
        currentPoint_ = {10, currentPoint_.y + size.height};
    } else {
        currentPoint_.x = x;
    }
    setContentSize({frame().width(), size.height + currentPoint_.y + 5});
}

void KNEmotionTextView::longPressAction() {
    becomeFirstResponder();
    auto& menu = ui::MenuController::sharedInstance();
    // Hidden first, so a menu already open is shown anew at this view's target rectangle.
    menu.setMenuVisible(false);
    menu.setTargetRect({0, 0, 100, 100}, std::static_pointer_cast<ui::View>(shared_from_this()));
    menu.setMenuVisible(true, true);
}

bool KNEmotionTextView::canPerformAction(std::string_view action, const ui::Responder* sender) const {
    (void)sender;
    return action == kCopyAction;
}

bool KNEmotionTextView::performMenuAction(std::string_view action) {
    if (action != kCopyAction) {
        return false;
    }
    ui::Pasteboard::general().setString(text_);
    return true;
}
