/*
 * Shows and edits multi-line text inside a scroll view. A buffer holds the text, a cache built on
 * demand holds its wrapped lines, and a content subview draws those lines with the selection or
 * the caret. User edits run through changeText, which asks the delegate, replaces the text, lays
 * it out again and then informs keyboard, delegate and observers; setText informs only the
 * keyboard. Editing starts in becomeFirstResponder and ends in didResignFirstResponder, and
 * editing_ decides in between whether changes are accepted.
 */
#include "platform/ui/TextView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

gfx::Color textCaretColor() {
    return gfx::Color::rgb255(66, 107, 242);
}

// Layout gives no line for the empty one after a final break, so height, caret and hit testing use
// this to account for it.
bool endsWithLineBreak(const std::string& text) {
    return !text.empty() && text.back() == '\n';
}

} // namespace

// The text's own drawing, as large as the content, so that it scrolls with the other subviews.
class TextView::ContentView : public View {
public:
    explicit ContentView(TextView& owner) : owner_(owner) {
        // Touches must go to the text view itself, which places the caret.
        setUserInteractionEnabled(false);
        setContentMode(ContentMode::Redraw);
    }

    void drawRect(gfx::Context& context, const gfx::Rect&) override {
        const auto& lines = owner_.lines();
        const double lineHeight = owner_.lineHeight();
        const base::text::Range selection = owner_.selectedRange();
        if (owner_.editing_ && selection.length > 0) {
            context.setFillColor(textCaretColor().withAlpha(0.25));
            for (size_t i = 0; i < lines.size(); ++i) {
                const gfx::TextRange r = lines[i].range();
                // The part of the selection on this line. Units 2 to 6 over the line ranges {0, 3}
                // and {3, 5} give 2 to 3 on the first and 3 to 6 on the second; lines outside the
                // selection get from >= to.
                const size_t from = std::max(selection.location, r.location);
                const size_t to = std::min(selection.end(), r.location + r.length);
                if (from >= to) {
                    continue;
                }
                const double x0 = owner_.lineX(lines[i]) + lines[i].offsetForStringIndex(from);
                const double x1 = owner_.lineX(lines[i]) + lines[i].offsetForStringIndex(to);
                context.fillRect({x0, kTextInsets.top + double(i) * lineHeight, x1 - x0, lineHeight});
            }
        }
        // Text comes after the selection so that the tint lies beneath the glyphs. Each line is
        // placed by its baseline, which is the top of its row plus the ascent.
        const gfx::Font& font = owner_.font_;
        for (size_t i = 0; i < lines.size(); ++i) {
            gfx::TextDrawing::drawLine(
                context, lines[i], {owner_.lineX(lines[i]), kTextInsets.top + double(i) * lineHeight + font.ascent()});
        }
        if (owner_.editing_ && selection.length == 0) {
            context.setFillColor(textCaretColor());
            context.fillRect(owner_.caretRectForPosition(selection.location));
        }
    }

private:
    TextView& owner_;
};

std::shared_ptr<TextView> TextView::create(const gfx::Rect& frame) {
    return std::make_shared<TextView>(frame);
}

TextView::TextView(const gfx::Rect& frame) : ScrollView(frame), font_(gfx::Font::systemFont(kDefaultFontSize)) {
    setBackgroundColor(gfx::Color::whiteColor());
    setAlwaysBounceVertical(true);
    content_ = std::make_shared<ContentView>(*this);
    addSubview(content_);
    textLayoutChanged();
}

// The keyboard was handed this view by reference, so it has to hear of the end before the object
// is gone. Neither delegate nor observers are told here.
TextView::~TextView() {
    // A text view dropped while editing takes the keyboard with it.
    if (editing_) {
        Keyboard::sharedInstance().inputDidResignFirstResponder();
    }
}

// --- Text and layout

void TextView::setText(std::string_view text) {
    buffer_.setText(text);
    textLayoutChanged();
    if (editing_) {
        Keyboard::sharedInstance().inputTextDidChange();
    }
}

void TextView::setFont(const gfx::Font& font) {
    font_ = font;
    textLayoutChanged();
}

void TextView::setTextColor(const gfx::Color& color) {
    textColor_ = color;
    // The colour is part of the attributes the cached lines were built with, so they must be
    // rebuilt; the content size does not depend on it.
    linesValid_ = false;
    content_->setNeedsDisplay();
}

void TextView::setTextAlignment(gfx::TextAlignment alignment) {
    // Alignment is applied in lineX at drawing time, so the cached lines stay valid.
    alignment_ = alignment;
    content_->setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable && isFirstResponder()) {
        resignFirstResponder();
    }
}

double TextView::lineHeight() const {
    return font_.lineHeight();
}

double TextView::layoutWidth() const {
    return std::max(1.0, bounds().width() - kTextInsets.left - kTextInsets.right);
}

// Rebuilds the lines only after an invalidation or a change of width. The returned reference
// points into the cache, so its contents change with the next rebuild; don't keep it across an
// edit.
const std::vector<gfx::TextLine>& TextView::lines() const {
    const double width = layoutWidth();
    if (!linesValid_ || width != linesWidth_) {
        gfx::TextAttributes attributes;
        attributes.font = font_;
        attributes.foregroundColor = textColor_;
        lines_ =
            gfx::TextMeasure::lines(gfx::AttributedString::fromUtf8(buffer_.text(), attributes), font_,
                                    {width, std::numeric_limits<double>::infinity()}, gfx::LineBreakMode::WordWrap);
        linesValid_ = true;
        linesWidth_ = width;
    }
    return lines_;
}

double TextView::lineX(const gfx::TextLine& line) const {
    const double free = std::max(0.0, layoutWidth() - line.visibleWidth());
    double x = kTextInsets.left;
    if (alignment_ == gfx::TextAlignment::Center) {
        x += free / 2;
    } else if (alignment_ == gfx::TextAlignment::Right) {
        x += free;
    }
    return x;
}

// Only the width of the argument counts, and zero or less means the present width. It measures
// afresh instead of using the cached lines, since the width asked about may differ from the one
// they were wrapped for.
gfx::Size TextView::sizeThatFits(gfx::Size size) const {
    const double width = size.width > 0 ? size.width : bounds().width();
    const double layout = std::max(1.0, width - kTextInsets.left - kTextInsets.right);
    size_t count =
        gfx::TextMeasure::lines(gfx::AttributedString::fromUtf8(buffer_.text(), {}), font_,
                                {layout, std::numeric_limits<double>::infinity()}, gfx::LineBreakMode::WordWrap)
            .size();
    // Empty text still takes one row, and "a\n" takes two, so there is room for the caret.
    if (count == 0 || endsWithLineBreak(buffer_.text())) {
        ++count;
    }
    return {width, std::ceil(double(count) * lineHeight() + kTextInsets.top + kTextInsets.bottom)};
}

void TextView::textLayoutChanged() {
    linesValid_ = false;
    // The content size follows the text at once: screens that grow with their text read it right after a
    // change.
    const gfx::Size fitted = sizeThatFits({bounds().width(), 0});
    setContentSize(fitted);
    content_->setFrame({0, 0, fitted.width, fitted.height});
    content_->setNeedsDisplay();
}

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // The content's width is the one the text was last laid out for. Comparing widths alone avoids
    // a new layout when only the height or the scroll position changed.
    if (content_->frame().width() != bounds().width()) {
        textLayoutChanged();
    }
}

size_t TextView::lineIndexForPosition(size_t position) const {
    const auto& all = lines();
    for (size_t i = 0; i < all.size(); ++i) {
        const gfx::TextRange r = all[i].range();
        if (position < r.location + r.length) {
            return i;
        }
    }
    if (!all.empty() && !endsWithLineBreak(buffer_.text())) {
        return all.size() - 1;
    }
    return all.size();
}

gfx::Rect TextView::caretRectForPosition(size_t position) const {
    position = std::min(position, buffer_.length());
    const auto& all = lines();
    const size_t index = lineIndexForPosition(position);
    double x = kTextInsets.left;
    // With no laid-out line to ask, the caret goes where an empty line would begin under the
    // current alignment.
    if (index < all.size()) {
        x = lineX(all[index]) + all[index].offsetForStringIndex(position);
    } else if (alignment_ == gfx::TextAlignment::Center) {
        x += layoutWidth() / 2;
    } else if (alignment_ == gfx::TextAlignment::Right) {
        x += layoutWidth();
    }
    // Held back from the right edge by its own width, so that a caret at the end of a full line
    // stays visible.
    return {std::min(x, bounds().width() - kCaretWidth), kTextInsets.top + double(index) * lineHeight(), kCaretWidth,
            lineHeight()};
}

size_t TextView::closestPositionToPoint(gfx::Point point) const {
    const auto& all = lines();
    if (all.empty()) {
        return 0;
    }
    const double row = std::floor((point.y - kTextInsets.top) / lineHeight());
    // Below the last line lies the empty row after a final break, if there is one. Otherwise the
    // clamp below picks the last line, as it picks the first for a point above the text.
    if (row >= double(all.size())) {
        if (endsWithLineBreak(buffer_.text())) {
            return buffer_.length();
        }
    }
    const size_t index = size_t(std::clamp(row, 0.0, double(all.size() - 1)));
    const gfx::TextLine& line = all[index];
    size_t position = line.stringIndexForPosition({point.x - lineX(line), 0});
    // Not after the line break that ends a line: that position belongs to the next line.
    const gfx::TextRange r = line.range();
    // In "ab\ncd" a point right of "ab" may give 3, which would show the caret on the second line;
    // stepping back gives 2. An empty line steps back to its own start.
    if (position == r.location + r.length && position > r.location && buffer_.substring({position - 1, 1}) == "\n") {
        --position;
    }
    return position;
}

// --- Editing

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
    delegate_ = delegate;
    // The scroll view keeps its own pointer to the same object, so scrolling callbacks arrive as
    // well; both must be set together.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
}

void TextView::setSelectedRange(base::text::Range range) {
    const base::text::Range before = buffer_.selectedRange();
    buffer_.setSelectedRange(range);
    content_->setNeedsDisplay();
    // Compared after clamping, so a request that ends up at the same selection neither scrolls nor
    // calls the delegate. In a text of length 4, {9, 0} becomes {4, 0}, and asking for it again is
    // silent.
    if (buffer_.selectedRange() != before) {
        revealCaret();
        if (auto d = delegate()) {
            d->textViewDidChangeSelection(*this);
        }
    }
}

void TextView::scrollRangeToVisible(base::text::Range range) {
    const base::text::Range r = buffer_.clamp(range);
    const gfx::Rect start = caretRectForPosition(r.location);
    const gfx::Rect end = caretRectForPosition(r.end());
    // Joins only the caret rectangles at both ends, without animation.
    scrollRectToVisible(start.unionWith(end), false);
}

void TextView::revealCaret() {
    if (editing_) {
        scrollRangeToVisible({buffer_.selectedRange().end(), 0});
    }
}

void TextView::postNotice(std::string_view name) {
    // A view not owned by a shared_ptr has nothing to lock, and its notification goes out without
    // an object.
    auto self = std::static_pointer_cast<TextView>(weak_from_this().lock());
    base::NotificationCenter::defaultCenter().post(self ? base::Notification(std::string(name), self)
                                                        : base::Notification(std::string(name)));
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder() || !window()) {
        return false;
    }
    // Delegate and observers run client code that may drop the last reference to this view; this
    // keeps it alive until the function returns.
    auto keepAlive = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) {
        return false;
    }
    bool became = false;
    {
        // The handoff spans just the responder change, during which a text view that was editing
        // reports its own resignation to the keyboard. It is over before the delegate is called.
        Keyboard::Handoff handoff;
        became = ScrollView::becomeFirstResponder();
    }
    if (!became) {
        return false;
    }
    // Set before the callbacks, so that edits made from them are accepted by changeText.
    editing_ = true;
    content_->setNeedsDisplay();
    if (auto d = delegate()) {
        d->textViewDidBeginEditing(*this);
    }
    postNotice(kTextViewTextDidBeginEditingNotification);
    // A callback may already have resigned the view, in which case editing has ended and the
    // keyboard must not be attached. The result is still true.
    if (isFirstResponder()) {
        Keyboard::sharedInstance().inputDidBecomeFirstResponder(*this);
        revealCaret();
    }
    return true;
}

bool TextView::resignFirstResponder() {
    // Only the question is asked here. The end of editing is handled in didResignFirstResponder,
    // after the base class has let go.
    if (isFirstResponder() && editing_) {
        auto keepAlive = weak_from_this().lock();
        if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this)) {
            return false;
        }
    }
    return ScrollView::resignFirstResponder();
}

void TextView::didResignFirstResponder() {
    ScrollView::didResignFirstResponder();
    if (!editing_) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    // Cleared before the callbacks, so a setText made from them no longer reaches the keyboard and
    // a repeated call returns early.
    editing_ = false;
    content_->setNeedsDisplay();
    if (auto d = delegate()) {
        d->textViewDidEndEditing(*this);
    }
    postNotice(kTextViewTextDidEndEditingNotification);
    Keyboard::sharedInstance().inputDidResignFirstResponder();
}

bool TextView::changeText(base::text::Range range, std::string_view text) {
    if (!editing_) {
        return false;
    }
    // Clamped before asking, so the delegate sees the range that would really be replaced, with
    // whole characters.
    range = buffer_.clamp(range);
    auto keepAlive = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, text)) {
        return false;
    }
    buffer_.replace(range, text);
    // Layout comes before the caret is revealed, because scrolling needs the new content size and
    // lines, and before the callbacks, which may read the size.
    textLayoutChanged();
    revealCaret();
    Keyboard::sharedInstance().inputTextDidChange();
    if (auto d = delegate()) {
        d->textViewDidChangeSelection(*this);
        // Fetched again because the selection callback may have changed or released the delegate.
        if (auto again = delegate()) {
            again->textViewDidChange(*this);
        }
    }
    postNotice(kTextViewTextDidChangeNotification);
    return true;
}

bool TextView::insertText(std::string_view text) {
    return changeText(buffer_.selectedRange(), text);
}

bool TextView::deleteBackward() {
    const base::text::Range range = buffer_.rangeForBackspace();
    // At the start of the text there is nothing to remove, and the delegate is not asked.
    return range.length > 0 && changeText(range, "");
}

bool TextView::returnKeyPressed() {
    if (!editing_ || !isReturnKeyAllowed()) {
        return false;
    }
    // True is returned even if the delegate refuses the line break, as the key press itself was
    // handled.
    insertText("\n");
    return true;
}

void TextView::ownTouchesEnded(const TouchSet& touches, const Event& event) {
    (void)event;
    if (touches.empty()) {
        return;
    }
    const gfx::Point point = touches.front()->locationInView(this);
    if (!bounds().contains(point)) {
        return;
    }
    if (!editing_ && !becomeFirstResponder()) {
        return;
    }
    // The position is worked out only now, since callbacks during the start of editing may have
    // changed the text.
    setSelectedRange({closestPositionToPoint(point), 0});
}

// --- Edit menu

bool TextView::canPerformAction(std::string_view action, const Responder* sender) const {
    // A definite no also ends the search; only actions that are not edit commands go on to the
    // base class.
    if (auto answer = canPerformEditAction(action)) {
        return *answer;
    }
    return ScrollView::canPerformAction(action, sender);
}

bool TextView::performMenuAction(std::string_view action) {
    return performEditAction(action);
}

} // namespace ui
