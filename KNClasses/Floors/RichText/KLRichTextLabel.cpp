/*
 * Lays out a rich text once, paints it in layers, and turns touches into opened links or a copy
 * menu. drawRect builds textFrame_ on the first draw, and the geometry helpers and link lookups
 * read that same frame, so no link is found before a draw. A touch keeps its link in originalLink_
 * until it ends, while touchedLink_ follows the finger and decides the highlight. A long press
 * drops both and sets isSelectedForCopy_ until the menu hides.
 */
#include "KNClasses/Floors/RichText/KLRichTextLabel.h"

#include "KNClasses/Floors/Components/Gif/KNGifImageView.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Framesetter.h"
#include "platform/gfx/Path.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Touch.h"

#include <cmath>

namespace {

constexpr std::string_view kLabelCopyAction = "copy";
// The gap kept under a line whose font has no descent, and under pictures.
constexpr double kPictureDrop = 3.5;

// Only the first box is tested for empty, because rectForRangeInLine passes its running result
// there and starts it empty. Boxes {10, 0, 20, 16} and {30, 2, 15, 14} give {10, 0, 35, 16}.
gfx::Rect unionOfBoxes(const gfx::Rect& a, const gfx::Rect& b) {
    if (a.isEmpty()) {
        return b;
    }
    const double x = std::min(a.x(), b.x());
    const double y = std::min(a.y(), b.y());
    return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

void fillRoundedBox(gfx::Context& context, const gfx::Rect& box) {
    if (box.isEmpty()) {
        return;
    }
    context.addPath(gfx::Path::roundedRect(box, 1.0));
    context.fillPath();
}

// Ranges are half-open, so neighbours do not overlap: 0 to 5 and 5 to 8 fail on 5 < 5.
bool rangesOverlap(base::text::Range a, base::text::Range b) {
    return a.location < b.end() && b.location < a.end();
}

} // namespace

void KLRichTextLabel::installLinkOpener(std::shared_ptr<KLRichTextLinkOpener> opener) {
    KLRichTextLinkOpener::install(std::move(opener));
}

std::shared_ptr<KLRichTextLinkOpener> KLRichTextLabel::linkOpener() {
    return KLRichTextLinkOpener::current();
}

// The recognizer is made here and not in the constructor, because its callback needs a weak
// pointer and that needs an owning shared_ptr first. A strong pointer would form a cycle: the
// label owns the recognizer, which owns the callback.
std::shared_ptr<KLRichTextLabel> KLRichTextLabel::create(const gfx::Rect& frame, std::shared_ptr<KLRichText> richText) {
    auto label = std::make_shared<KLRichTextLabel>(frame, std::move(richText));
    const std::weak_ptr<KLRichTextLabel> weak = label;
    label->longPress_ = ui::LongPressGestureRecognizer::create(
        base::bindWeak(weak, [](KLRichTextLabel& self, ui::LongPressGestureRecognizer&) { self.longPressGesture(); }));
    label->addGestureRecognizer(label->longPress_);
    return label;
}

KLRichTextLabel::KLRichTextLabel(const gfx::Rect& frame, std::shared_ptr<KLRichText> richText)
    : ui::View(frame), richText_(std::move(richText)) {
    setBackgroundColor(gfx::Color::clearColor());
    // Test the member, not the parameter: the parameter has already been moved from.
    if (richText_) {
        for (const auto& view : richText_->emotions()) {
            addSubview(view);
        }
    }
}

KLRichTextLabel::~KLRichTextLabel() {
    // Null when the label was built by the constructor directly, without create().
    if (longPress_) {
        removeGestureRecognizer(longPress_);
    }
}

// --- Geometry (the frame is y-up from the bottom of the bounds; the label is y-down)

int KLRichTextLabel::numberOfDisplayedLines() const {
    if (!textFrame_) {
        return 0;
    }
    const int lines = static_cast<int>(textFrame_->lines().size());
    // A limit of 0 or less means no limit: with 5 lines laid out, a limit of 3 gives 3 and a limit
    // of 0 gives 5.
    return numberOfLines_ >= 1 ? std::min(lines, numberOfLines_) : lines;
}

// The caller must have checked textFrame_ and the index. With a height of 100, a baseline at y 80,
// ascent 12 and descent 4, the top is 100 - (80 + 12) = 8 and the box reaches down to 24.
gfx::Rect KLRichTextLabel::lineBox(size_t line) const {
    const auto& textLine = textFrame_->lines()[line];
    const gfx::Point origin = textFrame_->lineOrigins()[line];
    const auto metrics = textLine.typographicBounds();
    const double top = bounds().height() - (origin.y + metrics.ascent);
    return {origin.x, top, metrics.width, metrics.ascent + metrics.descent};
}

// Works by whole runs: a run that shares one character with the range adds its full width, so the
// box ends at run edges. Needs a text frame and a valid line index, as lineBox does.
gfx::Rect KLRichTextLabel::rectForRangeInLine(base::text::Range range, size_t line) const {
    const auto& textLine = textFrame_->lines()[line];
    const gfx::Point origin = textFrame_->lineOrigins()[line];
    gfx::Rect box;
    for (const auto& run : textLine.runs()) {
        if (!rangesOverlap(run.range(), range)) {
            continue;
        }
        const auto bounds = run.typographicBounds();
        const double x = std::round(origin.x + textLine.offsetForStringIndex(run.range().location));
        // The local bounds hides the view's method of that name, hence the explicit this.
        const double top = std::round(this->bounds().height() - (origin.y + bounds.ascent));
        box = unionOfBoxes(box, {x, top, std::round(bounds.width), std::round(bounds.ascent + bounds.descent)});
    }
    return box;
}

// The end is exclusive, so a link at 4 with length 6 covers indexes 4 to 9. The first match wins.
// richText_ must be set; linkAtPoint checks that before calling.
std::optional<KLRichText::Link> KLRichTextLabel::linkAtIndex(size_t index) const {
    for (const auto& link : richText_->linkLocations()) {
        if (index >= link.range.location && index < link.range.end()) {
            return link;
        }
    }
    return std::nullopt;
}

std::optional<KLRichText::Link> KLRichTextLabel::linkAtPoint(gfx::Point point) const {
    if (!textFrame_ || !richText_) {
        return std::nullopt;
    }
    // The slack is vertical only; a point left or right of the bounds is rejected.
    if (!bounds().insetBy(0, -kLinkSlack).contains(point)) {
        return std::nullopt;
    }
    for (size_t i = 0; i < textFrame_->lines().size(); ++i) {
        // With the slack the boxes of neighbouring lines can overlap, so a line without a link at
        // this point does not end the search; the next line may still hold one.
        const gfx::Rect box = lineBox(i).insetBy(0, -kLinkSlack);
        if (!box.contains(point)) {
            continue;
        }
        const size_t index = textFrame_->lines()[i].stringIndexForPosition({point.x - box.x(), point.y - box.y()});
        if (auto link = linkAtIndex(index)) {
            return link;
        }
    }
    return std::nullopt;
}

// A link can wrap over several lines, so each line's part is tested by itself instead of one box
// round them all, which would also take in unrelated text.
bool KLRichTextLabel::isPointNearLink(gfx::Point point, const KLRichText::Link& link) const {
    if (!textFrame_) {
        return false;
    }
    for (size_t i = 0; i < textFrame_->lines().size(); ++i) {
        const gfx::Rect box = rectForRangeInLine(link.range, i);
        // The empty test must come first: a zero box grown by 22 on each side would become a 44 by
        // 44 area round the label's top left corner and match touches there.
        if (!box.isEmpty() && box.insetBy(-kNearLink, -kNearLink).contains(point)) {
            return true;
        }
    }
    return false;
}

// --- Drawing

void KLRichTextLabel::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    // The drawing helpers below use richText_, its text and textFrame_ without checking them, so
    // they may run only after this test and the layout.
    if (!richText_ || !richText_->text()) {
        return;
    }
    if (!textFrame_) {
        const gfx::Framesetter setter(*richText_->text());
        textFrame_ = setter.createFrame({0, 0}, {0, 0, bounds().width(), bounds().height()});
    }
    // Highlights and pictures are placed in the label's space; the lines draw in the frame's y-up space.
    drawCopyBackground(context);
    drawImages(context);
    // Painted after the pictures, so the half-transparent colour also tints a picture inside the
    // link, and before the text, so the characters stay on top.
    drawLink(context);
    drawText(context, rect);
}

void KLRichTextLabel::drawCopyBackground(gfx::Context& context) const {
    if (!isSelectedForCopy_) {
        return;
    }
    // Restores the fill colour on leaving, so the later layers do not inherit it.
    gfx::Context::StateGuard guard(context);
    context.setFillColor(highlightedLinkBackgroundColor_);
    for (size_t i = 0; i < textFrame_->lines().size(); ++i) {
        const auto bounds = textFrame_->lines()[i].typographicBounds();
        // lineBox supplies only the left and top here; the height is built anew with the leading
        // and the substitute descent. Ascent 12, descent 0 and leading 0 give 15.5.
        const double descent = bounds.descent == 0 ? kPictureDrop : bounds.descent;
        const gfx::Rect box = lineBox(i);
        fillRoundedBox(context, {box.x(), box.y(), bounds.width, bounds.ascent + descent + bounds.leading});
    }
}

// Although const, this also positions the animated views, so they follow the layout only when the
// label is drawn.
void KLRichTextLabel::drawImages(gfx::Context& context) const {
    if (richText_->images().empty()) {
        return;
    }
    const double height = bounds().height();
    for (int i = 0; i < numberOfDisplayedLines(); ++i) {
        const auto& line = textFrame_->lines()[static_cast<size_t>(i)];
        const gfx::Point origin = textFrame_->lineOrigins()[static_cast<size_t>(i)];
        for (const auto& run : line.runs()) {
            // A run whose delegate is a KLCallBackUnit holds the place of a picture; other runs
            // are plain text and are left to drawText.
            const auto unit = std::dynamic_pointer_cast<const KLCallBackUnit>(run.runDelegate());
            if (!unit) {
                continue;
            }
            const double boxHeight = unit->boxSize().height;
            // (x, y-up bottom) of the box, then in the label's space.
            const double x = origin.x + line.offsetForStringIndex(run.range().location);
            const double bottom = origin.y - kPictureDrop;
            // With a height of 100, a baseline at y 40 and a box 20 high, the bottom is 36.5 and
            // the top is 100 - 56.5 = 43.5, so the picture hangs 3.5 below the baseline.
            const gfx::Rect box{x, height - (bottom + boxHeight), run.width(), boxHeight};
            // An animated picture only gets its frame, since its view shows it; it takes
            // precedence over a still.
            if (unit->gifview) {
                unit->gifview->setFrame(box);
            } else if (unit->image.still) {
                context.drawImage(*unit->image.still, box);
            }
        }
    }
}

void KLRichTextLabel::drawLink(gfx::Context& context) const {
    if (!touchedLink_) {
        return;
    }
    gfx::Context::StateGuard guard(context);
    context.setFillColor(highlightedLinkBackgroundColor_);
    for (int i = 0; i < numberOfDisplayedLines(); ++i) {
        const auto line = static_cast<size_t>(i);
        if (rangesOverlap(textFrame_->lines()[line].range(), touchedLink_->range)) {
            fillRoundedBox(context, rectForRangeInLine(touchedLink_->range, line));
        }
    }
}

void KLRichTextLabel::drawText(gfx::Context& context, const gfx::Rect& rect) const {
    gfx::Context::StateGuard guard(context);
    // Together these two steps map a frame y to height - y: at height 100 a baseline at 80 lands
    // 20 below the top. The order matters, as the shift must happen before the axis is flipped.
    context.translate(0, bounds().height());
    context.scaleBy(1, -1);
    const auto& text = *richText_->text();
    const int shown = numberOfDisplayedLines();
    for (int i = 0; i < shown; ++i) {
        const auto& line = textFrame_->lines()[static_cast<size_t>(i)];
        const gfx::Point origin = textFrame_->lineOrigins()[static_cast<size_t>(i)];
        // A line limit is not the only cause: when the bounds are too low for the whole text, the
        // last line laid out also ends before the text does.
        const bool cut = i == shown - 1 && line.range().end() < text.length();
        if (!cut) {
            line.draw(context, origin);
            continue;
        }
        // The last shown line when the text goes on: its characters without a trailing blank, then "…".
        base::text::Range range = line.range();
        // The ellipsis takes the look of the last character in the line. The test for 0 keeps the
        // unsigned index from wrapping round.
        const gfx::TextAttributes last = text.attributesAt(range.end() > 0 ? range.end() - 1 : 0);
        // Drops one blank at most, so "word " becomes "word…" and not "word …". The length is
        // tested first, so an empty line is not indexed.
        if (range.length > 0 && base::text::isWhitespaceOrNewline(text.string()[range.end() - 1])) {
            --range.length;
        }
        gfx::AttributedString shortened = text.substring(range);
        // Appended before truncating, because a line that already fits the width is not shortened
        // and would otherwise show no ellipsis.
        shortened.append(gfx::AttributedString(u"\u2026", last));
        const gfx::TextLine token = gfx::TextLine::ellipsisToken(last);
        const auto truncated = gfx::TextLine::withAttributedString(shortened).truncated(
            rect.width() > 0 ? std::min(rect.width(), bounds().width()) : bounds().width(), gfx::TruncationType::End,
            token);
        (truncated ? *truncated : token).draw(context, origin);
    }
}

// --- Touches

void KLRichTextLabel::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    const gfx::Point point = touches.front()->locationInView(this);
    touchedLink_ = linkAtPoint(point);
    if (!touchedLink_) {
        // A touch off every link goes to the base class, and originalLink_ stays unset, which
        // later sends the end of the touch there too.
        ui::View::touchesBegan(touches, event);
        return;
    }
    touchPoint_ = point;
    originalLink_ = touchedLink_;
    setNeedsDisplay();
}

void KLRichTextLabel::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    (void)event;
    const gfx::Point point = touches.front()->locationInView(this);
    if (originalLink_) {
        const bool near = isPointNearLink(point, *originalLink_);
        const bool was = touchedLink_.has_value();
        // Only the highlight is dropped when the finger strays; originalLink_ stays, so coming
        // back within reach lights the link again. A redraw is asked for only when the state
        // flips.
        touchedLink_ = near ? originalLink_ : std::nullopt;
        if (was != near) {
            setNeedsDisplay();
        }
    }
    if (touchedLink_ &&
        (std::abs(point.x - touchPoint_.x) >= kNearLink || std::abs(point.y - touchPoint_.y) >= kNearLink)) {
        touchPoint_ = point;
    }
}

void KLRichTextLabel::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    const gfx::Point point = touches.front()->locationInView(this);
    // Tests the release point afresh instead of trusting touchedLink_, so a last jump without a
    // move event still counts. The links are cleared after openURL, because it receives a
    // reference into originalLink_.
    if (originalLink_) {
        if (isPointNearLink(point, *originalLink_)) {
            openURL(originalLink_->url);
        }
    } else {
        ui::View::touchesEnded(touches, event);
    }
    touchedLink_.reset();
    originalLink_.reset();
    setNeedsDisplay();
}

// Clears the same state as a normal end but opens nothing.
void KLRichTextLabel::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    ui::View::touchesCancelled(touches, event);
    touchedLink_.reset();
    originalLink_.reset();
    setNeedsDisplay();
}

void KLRichTextLabel::openURL(const std::optional<std::string>& url) {
    openLink(url, *this);
}

void KLRichTextLabel::openLink(const std::optional<std::string>& url, const ui::View& source) {
    if (!url || url->empty()) {
        return;
    }
    const auto opener = linkOpener();
    if (!opener) {
        return;
    }
    const std::string prefix = std::string(kUserLinkScheme) + "://userid/";
    // Any URL with the user scheme stops here, so a malformed one does not reach the web page.
    if (base::text::hasPrefix(*url, std::string(kUserLinkScheme) + ":")) {
        // The prefix's length only: what stands there is not compared.
        if (url->size() > prefix.size()) {
            opener->openUserHome(url->substr(prefix.size()), source);
        }
        return;
    }
    opener->openWebPage(*url, source);
}

// --- Copy

void KLRichTextLabel::longPressGesture() {
    auto& menu = ui::MenuController::sharedInstance();
    if (menu.isMenuVisible()) {
        return;
    }
    // Forgetting the link here keeps the release that ends the long press from opening it.
    originalLink_.reset();
    touchedLink_.reset();
    becomeFirstResponder();
    menu.setMenuVisible(false);
    // One observation at a time. It is added after the hide call above, so that call cannot reach
    // menuWillHide through it, and the weak pointer keeps the notification centre from owning the
    // label.
    if (!menuObservation_) {
        menuObservation_ = base::NotificationCenter::defaultCenter().addObserver(
            ui::kMenuControllerWillHideMenuNotification,
            base::bindWeak(
                std::weak_ptr<KLRichTextLabel>(std::static_pointer_cast<KLRichTextLabel>(shared_from_this())),
                [](KLRichTextLabel& self, const base::Notification&) { self.menuWillHide(); }));
    }
    if (const auto parent = superview()) {
        // frame() is in the parent's coordinates, so the parent must be the view passed with it.
        menu.setTargetRect(frame(), parent);
    }
    menu.setMenuVisible(true, true);
    isSelectedForCopy_ = true;
    setNeedsDisplay();
}

void KLRichTextLabel::menuWillHide() {
    // Emptying the token lets the next long press register again.
    menuObservation_ = {};
    isSelectedForCopy_ = false;
    setNeedsDisplay();
}

bool KLRichTextLabel::canPerformAction(std::string_view action, const ui::Responder* sender) const {
    (void)sender;
    return action == kLabelCopyAction;
}

bool KLRichTextLabel::performMenuAction(std::string_view action) {
    if (action != kLabelCopyAction) {
        return false;
    }
    // One branch is a temporary, so the whole expression is one, and binding it to a const
    // reference keeps it alive to the end of the method.
    const std::string& input = richText_ ? richText_->originString() : std::string();
    // Without any input a single space is copied instead of an empty string.
    ui::Pasteboard::general().setString(input.empty() ? std::string(" ") : input);
    return true;
}
