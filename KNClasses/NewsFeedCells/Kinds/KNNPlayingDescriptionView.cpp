/*
 * Builds one styled text from a name and a description, draws it, and highlights the name's lines
 * during a touch. build bakes the fonts, colours and paragraph style into the stored text, which
 * drawRect paints and nameFrames lays out again to find the lines of the name. A touch that begins
 * inside one of those frames puts a mask over each of them, and the end or cancellation of a touch
 * takes the masks away.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNPlayingDescriptionView.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Framesetter.h"
#include "platform/ui/Touch.h"

std::shared_ptr<KNNPlayingDescriptionView> KNNPlayingDescriptionView::create(const std::string& name,
                                                                             const std::string& description,
                                                                             const gfx::Rect& frame,
                                                                             const Style& style) {
    // The style must be in place before build, because build copies fonts and colours into the
    // text. A field left unset in the style keeps the member's default.
    auto view = std::make_shared<KNNPlayingDescriptionView>(frame);
    view->setBackgroundColor(gfx::Color::clearColor());
    view->nameFont_ = style.nameFont.value_or(view->nameFont_);
    view->nameColor_ = style.nameColor.value_or(view->nameColor_);
    view->descriptionFont_ = style.descriptionFont.value_or(view->descriptionFont_);
    view->descriptionColor_ = style.descriptionColor.value_or(view->descriptionColor_);
    view->gameName_ = name;
    view->gameDescription_ = description;
    view->build();
    return view;
}

void KNNPlayingDescriptionView::setGameName(const std::string& name, const std::string& description) {
    // Unchanged strings return before the costly rebuild and redraw, so a reused row can call this
    // freely.
    if (name == gameName_ && description == gameDescription_) {
        return;
    }
    gameName_ = name;
    gameDescription_ = description;
    build();
    setNeedsDisplay();
}

void KNNPlayingDescriptionView::build() {
    ++buildCount_;
    nameAndDescription_ = gfx::AttributedString::fromUtf8(gameName_ + gameDescription_);
    if (nameAndDescription_.empty()) {
        return;
    }
    const size_t total = nameAndDescription_.length();
    // Lengths are taken from the converted text and not from the UTF-8 string, as the style ranges
    // count UTF-16 units: three Chinese characters are 9 bytes but a length of 3.
    const size_t nameLength = gfx::AttributedString::fromUtf8(gameName_).length();
    if (nameLength > 0) {
        nameAndDescription_.setFont({0, nameLength}, nameFont_);
        nameAndDescription_.setForegroundColor({0, nameLength}, nameColor_);
    }
    // The description's style goes to its first occurrence in the whole text.
    const std::u16string description = gfx::AttributedString::fromUtf8(gameDescription_).string();
    if (!description.empty()) {
        const size_t at = nameAndDescription_.string().find(description);
        if (at != std::u16string::npos && at + description.size() <= total) {
            nameAndDescription_.setFont({at, description.size()}, descriptionFont_);
            nameAndDescription_.setForegroundColor({at, description.size()}, descriptionColor_);
        }
    }
    // The paragraph style covers the whole text, so the name and the description flow on as one
    // paragraph.
    gfx::ParagraphStyle paragraph;
    paragraph.alignment = gfx::TextAlignment::Justified;
    paragraph.lineSpacing = 2;
    paragraph.lineBreakMode = gfx::LineBreakMode::CharWrap;
    nameAndDescription_.setParagraphStyle({0, total}, paragraph);
}

std::vector<gfx::Rect> KNNPlayingDescriptionView::nameFrames() const {
    std::vector<gfx::Rect> frames;
    const size_t nameLength = gfx::AttributedString::fromUtf8(gameName_).length();
    // The name has frames only when a description follows it and the view accepts touches;
    // otherwise the empty result also stops touchesBegan from lighting anything.
    if (gameName_.empty() || gameDescription_.empty() || !isUserInteractionEnabled() || nameAndDescription_.empty()) {
        return frames;
    }
    const gfx::Rect area{0, 0, bounds().width(), bounds().height()};
    const gfx::TextFrame frame = gfx::Framesetter(nameAndDescription_).createFrame({0, 0}, area);
    for (size_t i = 0; i < frame.lines().size(); ++i) {
        const gfx::TextLine& line = frame.lines()[i];
        const gfx::Point origin = frame.lineOrigins()[i];
        const auto metrics = line.typographicBounds();
        const double top = bounds().height() - origin.y - metrics.ascent - metrics.descent;
        const double height = metrics.ascent + metrics.descent + metrics.leading;
        const auto range = line.range();
        // The line that holds the end of the name is the last one and is covered just up to that
        // point; earlier lines are covered over the full width. With 10 characters to a line, a
        // name of 12 gives one full line and then a part of the second up to index 12. A name of
        // 10 ends with the first line.
        if (range.location <= nameLength && nameLength <= range.end()) {
            frames.push_back({origin.x, top, line.offsetForStringIndex(nameLength), height});
            break;
        }
        frames.push_back({0, top, bounds().width(), height});
    }
    return frames;
}

void KNNPlayingDescriptionView::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    if (nameAndDescription_.empty()) {
        return;
    }
    // Text is laid out with y growing upwards, so the context is moved down by the height and
    // flipped; in a view 40 high, text at y = 40 lands at the top. The guard restores the context
    // on return.
    gfx::Context::StateGuard guard(context);
    context.translate(0, bounds().height());
    context.scaleBy(1, -1);
    gfx::Framesetter(nameAndDescription_)
        .createFrame({0, 0}, {rect.x(), 0, rect.width(), bounds().height()})
        .draw(context);
}

void KNNPlayingDescriptionView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    ui::View::touchesBegan(touches, event);
    if (touches.empty()) {
        return;
    }
    const gfx::Point at = touches.front()->locationInView(this);
    const auto frames = nameFrames();
    // Only the first touch is tested, and a hit on one line lights all lines of the name. A miss
    // leaves the masks as they are.
    if (std::none_of(frames.begin(), frames.end(), [&](const gfx::Rect& f) { return f.contains(at); })) {
        return;
    }
    // Old masks go first, so a second touch on the name does not stack another layer over them.
    removeMasks();
    const auto colour = KCResManager::sharedInstance()->colorForKey("_customTextHighlightBgColor");
    for (const gfx::Rect& f : frames) {
        auto mask = ui::View::create(f);
        mask->setBackgroundColor(colour);
        mask->setAlpha(0.9);
        addSubview(mask);
        maskViews_.push_back(mask);
    }
}

void KNNPlayingDescriptionView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    ui::View::touchesEnded(touches, event);
    removeMasks();
}

void KNNPlayingDescriptionView::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    ui::View::touchesCancelled(touches, event);
    removeMasks();
}

// The masks are detached before the list is cleared, since the list is what finds them again. With
// no masks this does nothing, so both touch endings can call it freely.
void KNNPlayingDescriptionView::removeMasks() {
    for (const auto& mask : maskViews_) {
        mask->removeFromSuperview();
    }
    maskViews_.clear();
}
