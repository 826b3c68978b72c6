/*
 * Draws laid-out rich-text elements and turns touches on them into actions. The methods share
 * richData_, which comes from outside or from the label's own layouts; drawRect paints a
 * background and then the elements in order. touchesBegan stores the element it hits in
 * linkIndex_, and the later touch methods reach it through pressedElement until
 * releasePressedElement sets the index back to -1. A long press away from touchable elements opens
 * the shared menu, and two notifications switch menuVisible_ on and off, so that drawRect shows
 * the copy background in between.
 */
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"

#include "KNClasses/Floors/RichText/KNNCustomTextParser.h"
#include "KNClasses/Floors/RichText/KNNElementAt.h"
#include "KNClasses/Floors/RichText/KNNElementEmotion.h"
#include "KNClasses/Floors/RichText/KNNElementIcon.h"
#include "KNClasses/Floors/RichText/KNNElementRangeText.h"
#include "KNClasses/Floors/RichText/KNNElementText.h"
#include "KNClasses/Floors/RichText/KNNElements.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace {

// Used when an own layout starts without a font. It is then stored in font_, so that drawing uses
// the size that was measured.
constexpr double kOwnLayoutFontSize = 16;
constexpr double kRangeTextWidth = 160;
constexpr std::string_view kCopyMenuAction = "copy";

// Hit testing and the pressed background both ask this, so a type added here becomes pressable and
// gets the background together. What a tap on it reports is decided separately in touchesEnded.
bool isTouchable(int32_t type) {
    return type == KNNElementBase::kTypeAt || type == KNNElementBase::kTypeName || type == KNNElementBase::kTypeLink ||
           type == KNNElementBase::kTypeTitle;
}

gfx::Point locationOf(const ui::TouchSet& touches, const ui::View* view) {
    return touches.empty() ? gfx::Point{} : touches.front()->locationInView(view);
}

} // namespace

std::shared_ptr<KNNCustomRichLabel> KNNCustomRichLabel::create(const gfx::Rect& frame) {
    auto label = std::make_shared<KNNCustomRichLabel>(frame);
    label->attachTapHandler();
    return label;
}

KNNCustomRichLabel::KNNCustomRichLabel(const gfx::Rect& frame) : ui::View(frame) {
    const auto skin = KCResManager::sharedInstance();
    linkColor_ = skin->colorForKey("_newsFeedShareAndCommentBtn");
    highlightBgColor_ = skin->colorForKey("_customTextHighlightBgColor");
}

KNNCustomRichLabel::~KNNCustomRichLabel() = default;

// Needs the label owned by a shared_ptr, so the constructor cannot call it. A second call finds
// longPress_ set and adds no further recogniser.
void KNNCustomRichLabel::attachTapHandler() {
    setUserInteractionEnabled(true);
    if (longPress_) {
        return;
    }
    // The label owns the recogniser, so the callback holds the label weakly; a strong pointer
    // would make a cycle that keeps both alive.
    std::weak_ptr<KNNCustomRichLabel> weak = std::static_pointer_cast<KNNCustomRichLabel>(shared_from_this());
    longPress_ = ui::LongPressGestureRecognizer::create(
        base::bindWeak(weak, [](KNNCustomRichLabel& self, ui::LongPressGestureRecognizer& recognizer) {
            self.handleLongPress(recognizer);
        }));
    longPress_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(weak.lock()));
    addGestureRecognizer(longPress_);
}

// --- Setters that redraw

void KNNCustomRichLabel::setRichData(std::optional<KNNElementArray> elements) {
    richData_ = std::move(elements);
    setNeedsDisplay();
}

void KNNCustomRichLabel::setFont(std::optional<gfx::Font> font) {
    font_ = std::move(font);
    setNeedsDisplay();
}

void KNNCustomRichLabel::setTextColor(std::optional<gfx::Color> color) {
    textColor_ = color;
    setNeedsDisplay();
}

void KNNCustomRichLabel::setLinkColor(std::optional<gfx::Color> color) {
    linkColor_ = color;
    setNeedsDisplay();
}

void KNNCustomRichLabel::setHighlightBgColor(std::optional<gfx::Color> color) {
    highlightBgColor_ = color;
    setNeedsDisplay();
}

// A delegate that is not a view leaves the present touches responder as it was.
void KNNCustomRichLabel::setDelegate(const std::shared_ptr<KNNCustomRichLabelDelegate>& delegate) {
    delegate_ = delegate;
    // A cell that listens keeps getting the touches that miss the elements, so row selection still works.
    if (auto view = std::dynamic_pointer_cast<ui::View>(delegate)) {
        touchesResponder_ = view;
    }
}

void KNNCustomRichLabel::addTarget(const std::shared_ptr<void>& target, std::function<void()> action) {
    // The target serves as a switch: touchesEnded tests whether it still exists, and the action is
    // not given a pointer to it.
    target_ = target;
    action_ = std::move(action);
}

// --- Own layouts

KNNLayoutParams KNNCustomRichLabel::ownParams(double width) const {
    KNNLayoutParams params;
    // The label draws with its font, so it measures with it too.
    params.font = font_;
    params.originX = originalPnt_.x;
    params.originY = originalPnt_.y;
    params.width = width;
    params.type = parseType_;
    params.lineSpace = lineSpace_;
    params.clipType = clipType_;
    params.clipValue = clipValue_;
    return params;
}

void KNNCustomRichLabel::finishOwnLayout() {
    updateFrameWithWidth(static_cast<int>(frame().width()));
    setNeedsDisplay();
}

void KNNCustomRichLabel::setRichText(std::string_view text, double width) {
    if (!font_) {
        font_ = gfx::Font::systemFont(kOwnLayoutFontSize);
    }
    KNNLayoutParams params = ownParams(width);
    params.skipType = skipType_;
    richData_ = base::optionalOf(KNNCustomTextParser::parseText(text, params));
    finishOwnLayout();
}

// Makes the whole text one title element, which is touchable. With action type 0 it still lights
// up under a finger, but a tap does not call attributedLabelAction.
void KNNCustomRichLabel::setUnparsed(std::string_view text, double width, int32_t actionType) {
    if (!font_) {
        font_ = gfx::Font::systemFont(kOwnLayoutFontSize);
    }
    KNNLayoutParams params = ownParams(width);
    auto element = std::make_shared<KNNElementText>();
    element->setType(KNNElementBase::kTypeTitle);
    element->setActionType(actionType);
    element->setText(text, params);
    richData_ = KNNElementArray{element};
    finishOwnLayout();
}

void KNNCustomRichLabel::setTitleText(std::string_view text, double width, int32_t actionType) {
    setUnparsed(text, width, actionType);
}

void KNNCustomRichLabel::setTextWithoutParsing(std::string_view text, double width) {
    setUnparsed(text, width, 0);
}

void KNNCustomRichLabel::setRangeTextWithoutParsing(std::string_view text, base::text::Range range,
                                                    std::optional<gfx::Color> color) {
    if (!font_) {
        font_ = gfx::Font::systemFont(kOwnLayoutFontSize);
    }
    KNNLayoutParams params = ownParams(kRangeTextWidth);
    richData_.emplace();
    // Lays out one part and moves the origin to the end of its last line, so the next part goes on
    // from there. The calls must therefore follow the order of the text.
    auto add = [&](const std::shared_ptr<KNNPieceElement>& element, std::string_view part) {
        element->setText(part, params);
        const gfx::Point next = element->lastLineTopRight();
        params.originX = next.x;
        params.originY = next.y;
        richData_->push_back(element);
    };
    const size_t length = base::text::utf16Length(text);
    // Example with 10 units: location 3 and length 4 give the parts 0-3, 3-7 and 7-10. Location 8
    // and length 5 end at 13, past the text, so it becomes one plain element. A range from 0 has
    // no leading part.
    if (range.end() <= length) {
        if (range.location > 0) {
            add(std::make_shared<KNNElementText>(), base::text::substringUtf16(text, 0, range.location));
        }
        auto middle = std::make_shared<KNNElementRangeText>();
        middle->setTextColor(color);
        // Drawn with the font it was measured with.
        middle->setFontName(std::string(font_->fontName()));
        middle->setFontSize(font_->pointSize());
        middle->setBoldFont(font_->isBold());
        add(middle, base::text::substringUtf16(text, range.location, range.length));
        add(std::make_shared<KNNElementText>(), base::text::substringUtf16(text, range.end()));
    } else {
        add(std::make_shared<KNNElementText>(), text);
    }
    updateFrameWithWidth(static_cast<int>(kRangeTextWidth));
    setNeedsDisplay();
}

// --- Reading and composing

std::string KNNCustomRichLabel::getRichText() const {
    return richData_ ? KNNElements::joinedText(*richData_) : std::string();
}

gfx::Point KNNCustomRichLabel::lastLineTopRight() const {
    return richData_ ? KNNElements::lastLineTopRight(*richData_) : gfx::Point{};
}

gfx::Rect KNNCustomRichLabel::lastElementFrame() const {
    return richData_ ? KNNElements::lastElementFrame(*richData_) : gfx::Rect{};
}

gfx::Point KNNCustomRichLabel::beginLineTopLeft() const {
    return richData_ && !richData_->empty() ? richData_->front()->origin() : gfx::Point{};
}

// Expects a point in the label's own coordinates, the same as the element frames. Where touchable
// elements overlap, the earlier one in the array wins.
int KNNCustomRichLabel::linkIndexAtPoint(gfx::Point point) const {
    if (!richData_) {
        return -1;
    }
    for (size_t i = 0; i < richData_->size(); ++i) {
        const auto& element = (*richData_)[i];
        if (isTouchable(element->type()) && element->isPointInElement(point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void KNNCustomRichLabel::insertRichElement(const KNNElementPtr& element, size_t index) {
    if (!richData_ || !element) {
        return;
    }
    KNNElements::insert(*richData_, element, index);
    updateFrameWithWidth(static_cast<int>(frame().width()));
}

void KNNCustomRichLabel::updateFrameWithWidth(int width) {
    (void)width;
    // Without elements, or when they cover no size, the frame stays as it is.
    if (const auto size = richData_ ? KNNElements::coveredSize(*richData_) : std::nullopt) {
        setFrame({frame().origin, *size});
    }
}

void KNNCustomRichLabel::moveTo(gfx::Point point) {
    setFrame({point, frame().size});
}

// --- Drawing

void KNNCustomRichLabel::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    gfx::Context::StateGuard guard(context);
    // The menu is shared with other views, so its being visible is not enough: menuVisible_ tells
    // that it was opened from this label.
    if (menu_ && menu_->isMenuVisible() && menuVisible_) {
        drawCopyHighlightBackground(context);
    } else {
        drawHighlightBackground(context);
    }
    if (richData_) {
        for (const auto& element : *richData_) {
            drawElement(context, *element);
        }
    }
}

void KNNCustomRichLabel::drawElement(gfx::Context& context, const KNNElementBase& element) const {
    // The type is a plain number that can disagree with the element's class, so the casts below
    // check the class too. An element that lacks the class its branch needs is skipped.
    const int32_t type = element.type();
    if (type == KNNElementBase::kTypeEmotion) {
        const auto* emotion = dynamic_cast<const KNNElementEmotion*>(&element);
        if (emotion && emotion->emotion()) {
            if (auto image = KCResManager::sharedInstance()->emotionForKey(emotion->emotion()->emotionPath())) {
                context.drawImage(*image, emotion->frame());
            }
        }
        return;
    }
    if (type == KNNElementBase::kTypeIcon) {
        const auto* icon = dynamic_cast<const KNNElementIcon*>(&element);
        if (!icon) {
            return;
        }
        if (auto image = KCResManager::sharedInstance()->imageForKey(icon->iconName())) {
            context.drawImage(*image, icon->frame());
        }
        return;
    }
    const auto* pieces = dynamic_cast<const KNNPieceElement*>(&element);
    if (!pieces) {
        return;
    }
    std::optional<gfx::Color> color;
    std::optional<gfx::Font> drawFont;
    // Range text brings its own colour and font, so the label's textColor_ and font_ do not affect
    // it.
    if (type == KNNElementBase::kTypeRangeText) {
        const auto* range = dynamic_cast<const KNNElementRangeText*>(pieces);
        if (!range) {
            return;
        }
        color = range->textColor();
        drawFont = range->drawingFont();
    } else {
        switch (type) {
        case KNNElementBase::kTypeText:
            // Plain text is the one type here whose colour changes while highlighted. The
            // touchable types show a press through the background instead.
            color = pieces->isHighlighted() ? highlightTextColor_ : textColor_;
            break;
        case KNNElementBase::kTypeTitle:
        case KNNElementBase::kTypeName:
        case KNNElementBase::kTypeAtInactive:
            color = textColor_;
            break;
        case KNNElementBase::kTypeAt:
        case KNNElementBase::kTypeLink:
            color = linkColor_;
            break;
        default:
            return;
        }
        // Style 1 needs boldFont_; font_ does not stand in for it, and without the chosen font the
        // element is not drawn.
        drawFont = pieces->style() == 1 ? boldFont_ : font_;
    }
    // Without a colour of its own the text takes whatever colour is in force.
    if (color) {
        context.setFillColor(*color);
    }
    if (!drawFont) {
        return;
    }
    for (const auto& piece : pieces->textEleArray()) {
        const auto& shaped = piece.shaped;
        // The line shaped during layout can be reused only if it was made with the font that is
        // drawn now. Otherwise the piece's text is drawn directly from its origin.
        if (!shaped || !(shaped->font == *drawFont) || shaped->fixedFace != drawFont->usesFixedFace() ||
            piece.text.empty()) {
            gfx::TextDrawing::drawAtPoint(context, piece.text, piece.frame.origin, *drawFont);
            continue;
        }
        const gfx::Color colour = context.fillColor();
        // The recoloured line is kept with the shaped one, so later redraws in the same colour
        // skip the work. A change of colour replaces it.
        if (!shaped->coloured || !(shaped->coloured->first == colour)) {
            shaped->coloured.emplace(colour, shaped->line.recoloured(colour));
        }
        // drawLine takes the baseline while the piece's frame gives the top, hence the ascent: top
        // 10 and ascent 12 give 22.
        gfx::TextDrawing::drawLine(context, shaped->coloured->second,
                                   {piece.frame.x(), piece.frame.y() + drawFont->ascent()});
    }
}

void KNNCustomRichLabel::drawHighlightBackground(gfx::Context& context) const {
    if (!highlightBgColor_ || !richData_) {
        return;
    }
    context.beginPath();
    for (const auto& element : *richData_) {
        const auto* pieces = dynamic_cast<const KNNPieceElement*>(element.get());
        if (!pieces || !pieces->isHighlighted() || !isTouchable(element->type())) {
            continue;
        }
        for (const auto& piece : pieces->textEleArray()) {
            const gfx::Rect& f = piece.frame;
            // Three points are added above and below: a piece at y 20 with height 16 is painted
            // from 17 to 39.
            context.addRect({f.x(), f.y() - 3, f.width(), f.height() + 6});
        }
    }
    // The fill colour is restored afterwards; otherwise text without a colour of its own would be
    // drawn in the background's colour.
    context.saveGState();
    context.setFillColor(*highlightBgColor_);
    context.fillPath();
    context.restoreGState();
}

// Paints the shape of a text selection: the first line from its start to the right edge, the last
// from the left edge to the end of the text, and full-width lines between. A text on one line is
// covered up to the right edge.
void KNNCustomRichLabel::drawCopyHighlightBackground(gfx::Context& context) const {
    if (!highlightBgColor_) {
        return;
    }
    const double width = frame().width();
    const double lineHeight = font_ ? font_->lineHeight() : 0;
    const gfx::Point begin = beginLineTopLeft();
    const gfx::Point end = lastLineTopRight();
    context.beginPath();
    if (begin.y == end.y) {
        context.addRect({begin.x, begin.y, width - begin.x, lineHeight});
    } else {
        context.addRect({begin.x, begin.y, width - begin.x, lineHeight + lineSpace_});
        context.addRect({0, end.y, end.x, lineHeight});
        // Example: width 200, line height 20, spacing 4, start (30, 0), end (80, 48). The first
        // line covers y 0 to 24 from x 30, the last 48 to 68 up to x 80, and the middle 24 to 48
        // in full. With two lines the end is at 24, so no middle is left.
        const double middleTop = begin.y + lineHeight + lineSpace_;
        if (middleTop < end.y) {
            context.addRect({0, middleTop, width, end.y - middleTop});
        }
    }
    context.saveGState();
    context.setFillColor(*highlightBgColor_);
    context.fillPath();
    context.restoreGState();
}

// --- Touches

KNNElementBase* KNNCustomRichLabel::pressedElement() const {
    if (linkIndex_ < 0 || !richData_ || static_cast<size_t>(linkIndex_) >= richData_->size()) {
        return nullptr;
    }
    return (*richData_)[static_cast<size_t>(linkIndex_)].get();
}

void KNNCustomRichLabel::releasePressedElement() {
    if (auto* element = pressedElement()) {
        element->setElementHighlighted(false);
    }
    linkIndex_ = -1;
    setNeedsDisplay();
}

// Hides a menu left open from an earlier long press, then looks for an element. One that is hit
// keeps this event from the responder; otherwise the responder gets it.
void KNNCustomRichLabel::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    const gfx::Point location = locationOf(touches, this);
    if (menu_) {
        menu_->setMenuVisible(false, true);
    }
    linkIndex_ = linkIndexAtPoint(location);
    if (auto* element = pressedElement()) {
        element->setElementHighlighted(true);
        setNeedsDisplay();
        return;
    }
    if (auto responder = touchesResponder()) {
        responder->touchesBegan(touches, event);
    }
    setNeedsDisplay();
}

// The responder gets the moves even when the touch began on an element. Once the element is
// released, lifting the finger ends in attributedLabelNoAction.
void KNNCustomRichLabel::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    if (auto responder = touchesResponder()) {
        responder->touchesMoved(touches, event);
    }
    // Any movement gives up the pressed element.
    if (linkIndex_ != -1) {
        releasePressedElement();
    }
}

void KNNCustomRichLabel::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    if (auto responder = touchesResponder()) {
        responder->touchesEnded(touches, event);
    }
    const gfx::Point location = locationOf(touches, this);
    // Looked up after the responder has run, since its handler may have changed the elements.
    auto* element = pressedElement();
    if (!element) {
        if (auto delegate = delegate_.lock()) {
            delegate->attributedLabelNoAction();
        }
        linkIndex_ = -1;
        setNeedsDisplay();
        return;
    }
    // A live target with an action takes the place of the delegate's reports, and the lifting
    // point is not tested in that case.
    if (!target_.expired() && action_) {
        action_();
    } else if (element->isPointInElement(location)) {
        if (auto delegate = delegate_.lock()) {
            const int32_t type = element->type();
            if (type == KNNElementBase::kTypeAt || type == KNNElementBase::kTypeName) {
                // Types are set by whoever made the element: read only what the element really has.
                if (const auto* mention = dynamic_cast<const KNNElementAt*>(element)) {
                    auto user = std::make_shared<KCUser>(mention->userId());
                    user->setUserName(mention->name());
                    delegate->attributedLabelAtAction(user);
                }
            } else if (const auto* text = dynamic_cast<const KNNElementText*>(element)) {
                if (type == KNNElementBase::kTypeLink) {
                    delegate->attributedLabelLinkAction(text->linkUrl());
                } else if (type == KNNElementBase::kTypeTitle && text->actionType() != 0) {
                    delegate->attributedLabelAction(text->actionType());
                }
            }
        }
    }
    // Finds the element again by index instead of using the pointer from above: the action or the
    // delegate may have replaced richData_, and the old element may be gone.
    releasePressedElement();
}

// Takes back the highlight like a move does, but reports nothing to the delegate.
void KNNCustomRichLabel::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    if (auto responder = touchesResponder()) {
        responder->touchesCancelled(touches, event);
    }
    if (linkIndex_ != -1) {
        releasePressedElement();
    }
}

// --- Copy menu

bool KNNCustomRichLabel::canPerformAction(std::string_view action, const ui::Responder* sender) const {
    (void)sender;
    return action == kCopyMenuAction;
}

bool KNNCustomRichLabel::performMenuAction(std::string_view action) {
    if (action != kCopyMenuAction) {
        return false;
    }
    ui::Pasteboard::general().setString(getRichText());
    return true;
}

// Keeps the long press off touchable elements, so that holding a link or a name does not open the
// copy menu. Recognisers other than the label's own are let through.
bool KNNCustomRichLabel::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
    if (&recognizer != longPress_.get()) {
        return true;
    }
    if (!enableCopy_) {
        return false;
    }
    return linkIndexAtPoint(touch.locationInView(this)) == -1;
}

void KNNCustomRichLabel::handleLongPress(ui::GestureRecognizer& recognizer) {
    if (!enableCopy_) {
        return;
    }
    // Tested again at the recogniser's present point, which may differ from where the touch began.
    // A hit ends the call before the menu is touched.
    linkIndex_ = linkIndexAtPoint(recognizer.locationInView(this));
    if (linkIndex_ != -1) {
        return;
    }
    becomeFirstResponder();
    if (!menu_) {
        menu_ = &ui::MenuController::sharedInstance();
    }
    // The recogniser calls this in several phases; a menu that is already up is left alone, so it
    // is not opened a second time.
    if (menu_->isMenuVisible()) {
        return;
    }
    std::weak_ptr<KNNCustomRichLabel> weak = std::static_pointer_cast<KNNCustomRichLabel>(shared_from_this());
    // The observer must be in place before setMenuVisible below, or the label would miss the
    // notice that its own menu is about to show. An observer left from an earlier press is dropped
    // first.
    willShowToken_.reset();
    willShowToken_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::kMenuControllerWillShowMenuNotification,
        base::bindWeak(weak, [](KNNCustomRichLabel& self, const base::Notification&) { self.menuWillShow(); }));
    // The frame is in the superview's coordinates, so the superview is passed along with it.
    menu_->setTargetRect(frame(), superview());
    menu_->setMenuVisible(true, true);
}

void KNNCustomRichLabel::menuWillShow() {
    // Listening ends with the first notice; otherwise a menu opened later by another view would
    // turn on this label's copy background. From here the label waits for the hide notice instead.
    willShowToken_.reset();
    std::weak_ptr<KNNCustomRichLabel> weak = std::static_pointer_cast<KNNCustomRichLabel>(shared_from_this());
    willHideToken_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::kMenuControllerWillHideMenuNotification,
        base::bindWeak(weak, [](KNNCustomRichLabel& self, const base::Notification&) { self.menuWillHide(); }));
    menuVisible_ = true;
    setNeedsDisplay();
}

// Ends the cycle begun by handleLongPress: with the flag off, drawRect goes back to the background
// of the pressed element, and the next long press registers anew.
void KNNCustomRichLabel::menuWillHide() {
    willHideToken_.reset();
    menuVisible_ = false;
    setNeedsDisplay();
}
