/*
 * Draws and edits a line of text held in buffer_, with positions counted in UTF-16 units. Typing,
 * deleting and the clear button end in textDidChange, which asks for drawing and layout and then
 * tells listeners and the keyboard. Drawing, the caret and taps all go through fontForDrawing,
 * currentTextRect and textOrigin, so that a tap finds the character seen under it. editing_ is set
 * once the field has become first responder and dropped in didResignFirstResponder; it selects the
 * text rect, which side views show, and whether changes are accepted.
 */
#include "platform/ui/TextField.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr std::string_view kSecureDot = "\u25CF";
constexpr double kSmallestFieldFontSize = 1;
constexpr double kClearButtonMargin = 5;

gfx::Color caretColor() {
    return gfx::Color::rgb255(66, 107, 242);
}

gfx::Color placeholderColor() {
    return gfx::Color::white(0.7);
}

// The clear button's picture: a grey disc with a white cross.
gfx::ImagePtr clearImage() {
    // Drawn once, on first use, and then shared by all fields.
    static const gfx::ImagePtr image = [] {
        const double s = TextField::kClearButtonSize;
        auto context = gfx::Context::createImage({s, s}, false, 2);
        context->setFillColor(gfx::Color::white(0.6));
        context->fillEllipseInRect({0, 0, s, s});
        context->setStrokeColor(gfx::Color::whiteColor());
        context->setLineWidth(2);
        context->strokeLineSegments({{6, 6}, {s - 6, s - 6}, {s - 6, 6}, {6, s - 6}});
        return context->takeImage();
    }();
    return image;
}

double lineHeight(const gfx::Font& font) {
    return std::ceil(font.lineHeight());
}

} // namespace

std::shared_ptr<TextField> TextField::create(const gfx::Rect& frame) {
    return std::make_shared<TextField>(frame);
}

TextField::TextField(const gfx::Rect& frame) : Control(frame), font_(gfx::Font::systemFont(kDefaultFontSize)) {
    setContentVerticalAlignment(ContentVerticalAlignment::Top);
    // Border, text and caret are all placed from the bounds, so a resized field has to draw again
    // rather than stretch its old picture.
    setContentMode(ContentMode::Redraw);
    clearButton_ = Button::create({0, 0, kClearButtonSize, kClearButtonSize});
    clearButton_->setImage(clearImage());
    clearButton_->setHidden(true);
    // The callback captures a bare pointer because the field already owns the button; an owning
    // one would make a cycle that keeps both alive.
    clearButton_->addTarget(this, ControlEventTouchUpInside, [this](Control&) { clearButtonTapped(); });
    addSubview(clearButton_);
}

TextField::~TextField() {
    // A field dropped while editing takes the keyboard with it.
    if (editing_) {
        Keyboard::sharedInstance().inputDidResignFirstResponder();
    }
}

// --- Text

void TextField::setText(std::string_view text) {
    sequence_.check();
    buffer_.setText(text);
    setNeedsDisplay();
    setNeedsLayout();
    // Text set from code is reported to the keyboard only. The EditingChanged event and the change
    // notification come from textDidChange, which this method does not call.
    if (editing_) {
        Keyboard::sharedInstance().inputTextDidChange();
    }
}

void TextField::setPlaceholder(std::string placeholder) {
    sequence_.check();
    placeholder_ = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setFont(const gfx::Font& font) {
    sequence_.check();
    font_ = font;
    setNeedsDisplay();
}

void TextField::setTextColor(const gfx::Color& color) {
    sequence_.check();
    textColor_ = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(gfx::TextAlignment alignment) {
    sequence_.check();
    alignment_ = alignment;
    setNeedsDisplay();
}

void TextField::setAdjustsFontSizeToFitWidth(bool adjusts) {
    sequence_.check();
    adjustsFontSize_ = adjusts;
    setNeedsDisplay();
}

void TextField::setMinimumFontSize(double size) {
    sequence_.check();
    // Zero, also the result for a negative size, means that no minimum was chosen; fontForDrawing
    // then allows shrinking down to kSmallestFieldFontSize.
    minimumFontSize_ = std::max(0.0, size);
    setNeedsDisplay();
}

// Gives the font that the text, caret and hit testing must share; measuring with font_ while
// drawing with a shrunk one would put the caret beside the wrong character. It can only shrink:
// with a 12 point font and a minimum of 14, font_ comes back unchanged, as it does for empty text
// or a rect with no width.
gfx::Font TextField::fontForDrawing() const {
    if (!adjustsFontSize_ || buffer_.text().empty()) {
        return font_;
    }
    const double width = currentTextRect().width();
    const double minimum = minimumFontSize_ > 0 ? minimumFontSize_ : kSmallestFieldFontSize;
    if (width <= 0 || minimum >= font_.pointSize()) {
        return font_;
    }
    const auto shrunk = gfx::TextMeasure::shrinkToFit(displayText(), font_, width, minimum);
    if (shrunk.fontSize <= 0 || shrunk.fontSize >= font_.pointSize()) {
        return font_;
    }
    return font_.withSize(shrunk.fontSize);
}

std::string TextField::displayText() const {
    if (!isSecureTextEntry()) {
        return buffer_.text();
    }
    std::string dots;
    // One dot stands for each composed character, not for each code unit, so a letter followed by
    // a combining accent shows as a single dot.
    for (size_t i = TextInputBuffer::composedCharacters(buffer_.text()).size(); i > 0; --i) {
        dots += kSecureDot;
    }
    return dots;
}

// Returns the distance from the start of the text to a position, as it appears on screen. In a
// secure field the prefix is turned into dots first; measuring the real characters would put the
// caret out of step with the dots drawn by displayText.
double TextField::widthTo(size_t position, const gfx::Font& font) const {
    const std::string prefix = buffer_.substring({0, position});
    if (!isSecureTextEntry()) {
        return gfx::TextMeasure::width(prefix, font);
    }
    std::string dots;
    for (size_t i = TextInputBuffer::composedCharacters(prefix).size(); i > 0; --i) {
        dots += kSecureDot;
    }
    return gfx::TextMeasure::width(dots, font);
}

// --- Look

void TextField::setBorderStyle(TextBorderStyle style) {
    sequence_.check();
    borderStyle_ = style;
    setNeedsDisplay();
    setNeedsLayout();
}

void TextField::setBackground(gfx::ImagePtr image) {
    sequence_.check();
    background_ = std::move(image);
    setNeedsDisplay();
}

void TextField::setDisabledBackground(gfx::ImagePtr image) {
    sequence_.check();
    disabledBackground_ = std::move(image);
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
    sequence_.check();
    clearButtonMode_ = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

// slot is a reference to leftView_ or rightView_, so assigning it changes the member itself. The
// old view leaves the hierarchy before the slot is overwritten, as afterwards nothing here would
// still point to it. Setting the same view again, or null over null, changes nothing.
void TextField::replaceSideView(ViewPtr& slot, ViewPtr view) {
    sequence_.check();
    if (slot == view) {
        return;
    }
    if (slot) {
        slot->removeFromSuperview();
    }
    slot = std::move(view);
    if (slot) {
        addSubview(slot);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setLeftView(ViewPtr view) {
    sequence_.check();
    replaceSideView(leftView_, std::move(view));
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    sequence_.check();
    leftViewMode_ = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setRightView(ViewPtr view) {
    sequence_.check();
    replaceSideView(rightView_, std::move(view));
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
    sequence_.check();
    rightViewMode_ = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

bool TextField::shows(TextFieldViewMode mode, bool needsText) const {
    // Comes before the mode, so an empty field has no clear button even with Always. Side views
    // pass false and are not affected by the text.
    if (needsText && buffer_.text().empty()) {
        return false;
    }
    switch (mode) {
    case TextFieldViewMode::Never:
        return false;
    case TextFieldViewMode::WhileEditing:
        return editing_;
    case TextFieldViewMode::UnlessEditing:
        return !editing_;
    case TextFieldViewMode::Always:
        return true;
    }
    return false;
}

bool TextField::isClearButtonShown() const {
    return shows(clearButtonMode_, true);
}

bool TextField::isLeftViewShown() const {
    return leftView_ && shows(leftViewMode_, false);
}

bool TextField::isRightViewShown() const {
    return rightView_ && shows(rightViewMode_, false);
}

// --- Geometry

gfx::EdgeInsets TextField::borderInsets() const {
    // Both textRectForBounds and sizeThatFits use these insets, so a change here moves the text
    // and alters the fitting size together.
    switch (borderStyle_) {
    case TextBorderStyle::None:
        return {};
    case TextBorderStyle::Line:
        return {2, 3, 2, 3};
    case TextBorderStyle::Bezel:
        return {3, 4, 3, 4};
    case TextBorderStyle::RoundedRect:
        return {3, 7, 3, 7};
    }
    return {};
}

gfx::Rect TextField::borderRectForBounds(const gfx::Rect& bounds) const {
    return bounds;
}

// Starts from the area inside the border and lets each visible accessory push its edge inwards.
// With bounds 200 wide, inner edges at 7 and 193, a left view 30 wide and a right view 40 wide,
// the text runs from 30 to 160. Accessories that overlap give a width of 0, not a negative one.
gfx::Rect TextField::textRectForBounds(const gfx::Rect& bounds) const {
    const gfx::Rect inner = gfx::insetRect(bounds, borderInsets());
    double left = inner.minX();
    double right = inner.maxX();
    if (isLeftViewShown()) {
        left = std::max(left, leftViewRectForBounds(bounds).maxX());
    }
    if (isRightViewShown()) {
        right = std::min(right, rightViewRectForBounds(bounds).minX());
    }
    if (isClearButtonShown()) {
        right = std::min(right, clearButtonRectForBounds(bounds).minX());
    }
    return {left, inner.y(), std::max(0.0, right - left), inner.height()};
}

gfx::Rect TextField::placeholderRectForBounds(const gfx::Rect& bounds) const {
    return textRectForBounds(bounds);
}

gfx::Rect TextField::editingRectForBounds(const gfx::Rect& bounds) const {
    return textRectForBounds(bounds);
}

gfx::Rect TextField::clearButtonRectForBounds(const gfx::Rect& bounds) const {
    double right = bounds.maxX() - kClearButtonMargin;
    // A visible right view takes the outer edge, and the button then sits directly against it,
    // without the margin.
    if (isRightViewShown()) {
        right = rightViewRectForBounds(bounds).minX();
    }
    return {right - kClearButtonSize, bounds.y() + (bounds.height() - kClearButtonSize) / 2, kClearButtonSize,
            kClearButtonSize};
}

gfx::Rect TextField::leftViewRectForBounds(const gfx::Rect& bounds) const {
    if (!leftView_) {
        return {bounds.origin, {}};
    }
    // The size comes from the view's own frame, which its owner sets. layoutSubviews writes back
    // the same size, so repeated layouts only move the view. One taller than the field is centred
    // and sticks out equally above and below.
    const gfx::Size size = leftView_->frame().size;
    return {bounds.x(), bounds.y() + (bounds.height() - size.height) / 2, size.width, size.height};
}

gfx::Rect TextField::rightViewRectForBounds(const gfx::Rect& bounds) const {
    if (!rightView_) {
        return {{bounds.maxX(), bounds.y()}, {}};
    }
    const gfx::Size size = rightView_->frame().size;
    return {bounds.maxX() - size.width, bounds.y() + (bounds.height() - size.height) / 2, size.width, size.height};
}

gfx::Rect TextField::currentTextRect() const {
    return editing_ ? editingRectForBounds(bounds()) : textRectForBounds(bounds());
}

// Finds the top left corner of the text. The whole text is measured, and a caret's width is kept
// free, so that a caret after the last character still fits in the rect.
gfx::Point TextField::textOrigin(const gfx::Rect& rect, const gfx::Font& font) const {
    const double height = lineHeight(font);
    double y = rect.y();
    switch (contentVerticalAlignment()) {
    case ContentVerticalAlignment::Center:
        y = rect.y() + (rect.height() - height) / 2;
        break;
    case ContentVerticalAlignment::Bottom:
        y = rect.maxY() - height;
        break;
    case ContentVerticalAlignment::Top:
    case ContentVerticalAlignment::Fill:
        break;
    }
    const double width = gfx::TextMeasure::width(displayText(), font);
    const double room = rect.width() - kCaretWidth;
    double x = rect.x();
    if (width <= room) {
        if (alignment_ == gfx::TextAlignment::Center) {
            x = rect.x() + (rect.width() - width) / 2;
        } else if (alignment_ == gfx::TextAlignment::Right) {
            // While editing, the text moves left by the caret's width to leave a place for the
            // caret at its end.
            x = rect.maxX() - width - (editing_ ? kCaretWidth : 0);
        }
    } else if (editing_) {
        // Too long: scroll sideways so that the caret shows.
        const double caret = widthTo(buffer_.selectedRange().end(), font);
        // With a room of 100 and the caret 130 into the text, the text starts 30 left of the rect
        // and the caret lands at 100, the last place where it fits. A caret within the room leaves
        // the start of the text in view. Alignment plays no part for text that is too long.
        if (caret > room) {
            x = rect.x() - (caret - room);
        }
    }
    return {x, y};
}

gfx::Rect TextField::caretRectForPosition(size_t position) const {
    const gfx::Font font = fontForDrawing();
    const gfx::Rect rect = currentTextRect();
    const gfx::Point origin = textOrigin(rect, font);
    const double x = origin.x + widthTo(std::min(position, buffer_.length()), font);
    // The caret is held inside the right edge, which matters for positions past the visible part
    // of a long text. A position beyond the end of the buffer counts as the end.
    return {std::min(x, rect.maxX() - kCaretWidth), origin.y, kCaretWidth, lineHeight(font)};
}

// Compares the point with the edge before and after each composed character, so the result cannot
// fall inside one. With edges at 0, 10 and 22, a point at 15 is 15, 5 and 7 away and takes the
// position at 10. The comparison is strict, so at 16, equally far from 10 and 22, the earlier one
// wins. Only x counts; a point left of the text gives 0.
size_t TextField::closestPositionToPoint(gfx::Point point) const {
    const gfx::Font font = fontForDrawing();
    const gfx::Point origin = textOrigin(currentTextRect(), font);
    size_t best = 0;
    double bestDistance = std::abs(point.x - origin.x);
    size_t position = 0;
    for (const std::string& character : TextInputBuffer::composedCharacters(buffer_.text())) {
        position += base::text::utf16Length(character);
        // Measures the whole prefix each time, as the caret does, rather than adding up single
        // widths, which could drift from the drawn text.
        const double distance = std::abs(point.x - (origin.x + widthTo(position, font)));
        if (distance < bestDistance) {
            best = position;
            bestDistance = distance;
        }
    }
    return best;
}

// --- Drawing

void TextField::drawTextInRect(gfx::Context& context, const gfx::Rect& rect) {
    sequence_.check();
    const std::string shown = displayText();
    if (shown.empty()) {
        return;
    }
    const gfx::Font font = fontForDrawing();
    gfx::Context::StateGuard guard(context);
    // Keeps a long text that is scrolled sideways from running over the side views and the border.
    // The negative inset widens the clip by a caret's width at both ends.
    context.clipToRect(rect.insetBy(-kCaretWidth, 0));
    context.setFillColor(textColor_);
    gfx::TextDrawing::drawAtPoint(context, shown, textOrigin(rect, font), font);
}

void TextField::drawPlaceholderInRect(gfx::Context& context, const gfx::Rect& rect) {
    sequence_.check();
    if (placeholder_.empty()) {
        return;
    }
    const double height = lineHeight(font_);
    double y = rect.y();
    if (contentVerticalAlignment() == ContentVerticalAlignment::Center) {
        y = rect.y() + (rect.height() - height) / 2;
    } else if (contentVerticalAlignment() == ContentVerticalAlignment::Bottom) {
        y = rect.maxY() - height;
    }
    // Capped at the rect, so a placeholder that is too long starts at the left edge under every
    // alignment and loses its tail: 150 points of text in a rect of 100 give a width of 100 and no
    // offset. It uses font_ as set, since shrinking applies to the text alone.
    const double width = std::min(gfx::TextMeasure::width(placeholder_, font_), rect.width());
    double x = rect.x();
    if (alignment_ == gfx::TextAlignment::Center) {
        x = rect.x() + (rect.width() - width) / 2;
    } else if (alignment_ == gfx::TextAlignment::Right) {
        x = rect.maxX() - width;
    }
    context.setFillColor(placeholderColor());
    gfx::TextDrawing::drawAtPoint(context, placeholder_, {x, y}, rect.width(), font_, gfx::LineBreakMode::TruncateTail);
}

// Paints from back to front: background or border, placeholder, selection, text, caret. The
// selection has to come before the text, or its tint would cover the characters.
void TextField::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    sequence_.check();
    (void)rect;
    const gfx::Rect b = bounds();
    const gfx::Rect border = borderRectForBounds(b);
    // A picture replaces the drawn border altogether, whatever the border style. A disabled field
    // without a picture of its own falls back to the normal one.
    const gfx::ImagePtr& picture = (!isEnabled() && disabledBackground_) ? disabledBackground_ : background_;
    if (picture) {
        context.drawImage(*picture, border);
    } else if (borderStyle_ == TextBorderStyle::RoundedRect) {
        context.setFillColor(gfx::Color::whiteColor());
        context.beginPath();
        context.addRoundedRect(border.insetBy(0.5, 0.5), 6);
        context.fillPath();
        context.setStrokeColor(gfx::Color::white(0.6));
        context.setLineWidth(1);
        context.beginPath();
        context.addRoundedRect(border.insetBy(0.5, 0.5), 6);
        context.strokePath();
    } else if (borderStyle_ == TextBorderStyle::Bezel) {
        context.setFillColor(gfx::Color::whiteColor());
        context.fillRect(border);
        context.setStrokeColor(gfx::Color::white(0.45));
        context.strokeRect(border.insetBy(0.5, 0.5), 1);
        context.setFillColor(gfx::Color::white(0.3));
        context.fillRect({border.x(), border.y(), border.width(), 1});
    } else if (borderStyle_ == TextBorderStyle::Line) {
        context.setStrokeColor(gfx::Color::white(0.2));
        context.strokeRect(border.insetBy(0.5, 0.5), 1);
    }

    // Depends on the text alone, so the placeholder stays while an empty field is being edited,
    // with the caret drawn over it.
    if (buffer_.text().empty()) {
        drawPlaceholderInRect(context, placeholderRectForBounds(b));
    }
    const gfx::Rect textRect = currentTextRect();
    const base::text::Range selection = buffer_.selectedRange();
    if (editing_ && selection.length > 0) {
        const gfx::Rect from = caretRectForPosition(selection.location);
        const gfx::Rect to = caretRectForPosition(selection.end());
        context.setFillColor(caretColor().withAlpha(0.25));
        context.fillRect({from.x(), from.y(), to.maxX() - from.x(), from.height()});
    }
    if (!buffer_.text().empty()) {
        drawTextInRect(context, textRect);
    }
    if (editing_ && selection.length == 0) {
        context.setFillColor(caretColor());
        context.fillRect(caretRectForPosition(selection.location));
    }
}

gfx::Size TextField::sizeThatFits(gfx::Size size) const {
    (void)size;
    // Room for the wider of text and placeholder, in the full font size, so that the field need
    // not grow when the placeholder gives way. The offered size is ignored, and side views and the
    // clear button are not counted.
    const gfx::EdgeInsets insets = borderInsets();
    const double width =
        std::max(gfx::TextMeasure::width(displayText(), font_), gfx::TextMeasure::width(placeholder_, font_));
    return {std::ceil(width) + insets.left + insets.right + kCaretWidth,
            lineHeight(font_) + insets.top + insets.bottom};
}

void TextField::layoutSubviews() {
    sequence_.check();
    const gfx::Rect b = bounds();
    clearButton_->setFrame(clearButtonRectForBounds(b));
    clearButton_->setHidden(!isClearButtonShown());
    // Side views are added after the button, which the constructor created, and would otherwise
    // lie over it where they overlap.
    bringSubviewToFront(clearButton_);
    if (leftView_) {
        leftView_->setFrame(leftViewRectForBounds(b));
        leftView_->setHidden(!isLeftViewShown());
    }
    if (rightView_) {
        rightView_->setFrame(rightViewRectForBounds(b));
        rightView_->setHidden(!isRightViewShown());
    }
}

void TextField::stateDidChange() {
    sequence_.check();
    // The choice between the normal and the disabled background is made while drawing.
    setNeedsDisplay();
}

// --- Editing

void TextField::setSelectedRange(base::text::Range range) {
    sequence_.check();
    buffer_.setSelectedRange(range);
    setNeedsDisplay();
}

void TextField::postNotice(std::string_view name) {
    sequence_.check();
    // The lock gives null for a field that no shared_ptr owns; the notification then goes out
    // without a sender.
    auto self = std::static_pointer_cast<TextField>(weak_from_this().lock());
    base::NotificationCenter::defaultCenter().post(self ? base::Notification(std::string(name), self)
                                                        : base::Notification(std::string(name)));
}

// Goes through its checks first, since a refusal must leave the field as it was: already first
// responder, able to become it and in a window, then the delegate's consent. Only after the base
// class agrees does editing begin and the text possibly get cleared. Listeners are told next, and
// the keyboard is asked for last.
bool TextField::becomeFirstResponder() {
    sequence_.check();
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder() || !window()) {
        return false;
    }
    // Holds the field until the method returns, because a delegate or listener may drop the last
    // other reference to it. The other methods that call out do the same.
    auto keepAlive = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) {
        return false;
    }
    bool became = false;
    {
        // The input giving up the keyboard leaves it up for this one.
        Keyboard::Handoff handoff;
        became = Control::becomeFirstResponder();
    }
    if (!became) {
        return false;
    }
    // Set before the callbacks, so that a delegate asking for a rect or a side view's visibility
    // gets the answer for an editing field.
    editing_ = true;
    if (clearsOnBeginEditing_ && !buffer_.text().empty()) {
        if (auto d = delegate(); !d || d->textFieldShouldClear(*this)) {
            buffer_.setText("");
        }
    }
    // Comes after the possible clearing, so the caret is placed at the end of the text that is
    // left.
    buffer_.setSelectedRange({buffer_.length(), 0});
    setNeedsDisplay();
    setNeedsLayout();
    if (auto d = delegate()) {
        d->textFieldDidBeginEditing(*this);
    }
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    postNotice(kTextFieldTextDidBeginEditingNotification);
    // A callback above may have made the field resign again, in which case it must not bring the
    // keyboard back.
    if (isFirstResponder()) {
        Keyboard::sharedInstance().inputDidBecomeFirstResponder(*this);
    }
    return true;
}

bool TextField::resignFirstResponder() {
    sequence_.check();
    // Only here can the delegate refuse to let editing end. didResignFirstResponder, which does
    // the actual ending, does not ask.
    if (isFirstResponder() && editing_) {
        auto keepAlive = weak_from_this().lock();
        if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) {
            return false;
        }
    }
    return Control::resignFirstResponder();
}

void TextField::didResignFirstResponder() {
    sequence_.check();
    Control::didResignFirstResponder();
    // Makes the ending happen once: editing_ is dropped below before anyone is told, so a callback
    // that leads back here returns at this point and no second set of events is sent.
    if (!editing_) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    editing_ = false;
    setNeedsDisplay();
    setNeedsLayout();
    if (auto d = delegate()) {
        d->textFieldDidEndEditing(*this);
    }
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    postNotice(kTextFieldTextDidEndEditingNotification);
    Keyboard::sharedInstance().inputDidResignFirstResponder();
}

bool TextField::changeCharacters(base::text::Range range, std::string_view replacement) {
    sequence_.check();
    if (!editing_) {
        return false;
    }
    // Clamped before the delegate sees it, so the delegate is asked about the range that will be
    // replaced.
    range = buffer_.clamp(range);
    auto keepAlive = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement)) {
        return false;
    }
    buffer_.replace(range, replacement);
    textDidChange();
    return true;
}

void TextField::textDidChange() {
    sequence_.check();
    setNeedsDisplay();
    setNeedsLayout();
    sendActionsForControlEvents(ControlEventEditingChanged);
    postNotice(kTextFieldTextDidChangeNotification);
    Keyboard::sharedInstance().inputTextDidChange();
}

bool TextField::insertText(std::string_view text) {
    sequence_.check();
    // Typing over a selection replaces it; with only a caret the range has length 0 and the text
    // is inserted there.
    return changeCharacters(buffer_.selectedRange(), text);
}

bool TextField::deleteBackward() {
    sequence_.check();
    const base::text::Range range = buffer_.rangeForBackspace();
    // An empty range means there is nothing to delete, so the delegate is not asked and no change
    // is announced.
    return range.length > 0 && changeCharacters(range, "");
}

bool TextField::returnKeyPressed() {
    sequence_.check();
    if (!editing_ || !isReturnKeyAllowed()) {
        return false;
    }
    auto keepAlive = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) {
        // A delegate's refusal still counts as the key being handled. False is returned only when
        // the field is not editing or the key is not allowed.
        return true;
    }
    // Ends editing only for a field whose owner listens for it, as the platform does.
    if (allControlEvents() & ControlEventEditingDidEndOnExit) {
        sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
        resignFirstResponder();
    }
    return true;
}

void TextField::clearButtonTapped() {
    sequence_.check();
    auto keepAlive = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) {
        return;
    }
    // A tap on the button of an idle field starts editing first, and the text stays if that is
    // refused.
    if (!editing_ && !becomeFirstResponder()) {
        return;
    }
    // Beginning to edit can already have emptied the text, through clearsOnBeginEditing_ or a
    // callback.
    if (buffer_.text().empty()) {
        return;
    }
    buffer_.setText("");
    textDidChange();
}

void TextField::endTrackingWithTouch(const Touch& touch, const Event& event) {
    sequence_.check();
    Control::endTrackingWithTouch(touch, event);
    const gfx::Point point = touch.locationInView(this);
    if (!bounds().contains(point)) {
        return;
    }
    // The first tap only starts editing, with the caret at the end; a tap during editing places
    // the caret at the nearest position and drops any selection. A finger lifted outside the field
    // does neither.
    if (!editing_) {
        becomeFirstResponder();
        return;
    }
    setSelectedRange({closestPositionToPoint(point), 0});
}

// --- Edit menu

bool TextField::canPerformAction(std::string_view action, const Responder* sender) const {
    // Tests whether there is an answer, not whether it is yes: a known edit action that is refused
    // returns false here, and only actions without an answer go on to the base class.
    if (auto answer = canPerformEditAction(action)) {
        return *answer;
    }
    return Control::canPerformAction(action, sender);
}

bool TextField::performMenuAction(std::string_view action) {
    sequence_.check();
    return performEditAction(action);
}

} // namespace ui
