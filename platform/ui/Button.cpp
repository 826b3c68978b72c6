/*
 * Shows a title, an image and a background picture chosen by control state, falling back to the
 * normal state's values. Changes to these values and to the state end in updateParts(), which
 * copies the current choice into the label and the image view and asks for layout and drawing.
 * layoutSubviews() then places the two subviews from the sizes of what they hold, so they must be
 * filled before the geometry is asked for. The background has no view: drawRect() paints it.
 */
#include "platform/ui/Button.h"

#include "platform/gfx/Context.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kTitleFontSize = 15;
// A highlighted image without its own picture is shown under a black veil of this opacity.
constexpr double kHighlightDarkening = 1.0 / 3;
// A disabled image without its own picture is shown at this opacity.
constexpr double kDisabledOpacity = 0.5;

// Matches the whole state value, not its single bits: with entries for normal and highlighted, a
// button both highlighted and selected gets the normal one. The pointer leads into the map, so it
// must not be kept past a change to that entry.
template <class T> const T* lookup(const std::map<unsigned, T>& values, unsigned state) {
    auto it = values.find(state);
    if (it == values.end()) {
        it = values.find(ControlStateNormal);
    }
    return it == values.end() ? nullptr : &it->second;
}

// Storing nothing removes the entry, which lets the state fall back to the normal one again.
template <class T> void store(std::map<unsigned, T>& values, std::optional<T> value, unsigned state) {
    if (value) {
        values[state] = std::move(*value);
    } else {
        values.erase(state);
    }
}

// Scales the premultiplied colour channels (darken) or all four channels (fade); caps and scale are kept.
gfx::ImagePtr dimmedCopy(const gfx::Image& image, bool darken) {
    const auto& source = image.bitmap();
    // Darkening leaves alpha alone, so an opaque source stays opaque; a faded copy has lower alpha
    // and must not be marked opaque.
    auto bitmap = gfx::Bitmap::create(source->width(), source->height(), darken && source->isOpaque());
    if (!bitmap) {
        return nullptr;
    }
    const double factor = darken ? 1.0 - kHighlightDarkening : kDisabledOpacity;
    // Adding 0.5 rounds to nearest: a full channel of 255 becomes 170 when darkened and 128 when
    // faded.
    auto scale = [factor](uint32_t v) { return uint32_t(double(v) * factor + 0.5); };
    const uint32_t* in = source->pixels();
    uint32_t* out = bitmap->pixels();
    const size_t count = size_t(source->width()) * size_t(source->height());
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = in[i];
        uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // Keeping alpha while darkening limits the veil to the picture's own shape, as clear
        // pixels stay clear. When fading, alpha shrinks by the same factor as the colours, so no
        // premultiplied channel ends up above its alpha.
        out[i] = gfx::pixel::argb(darken ? a : scale(a), scale(r), scale(g), scale(b));
    }
    gfx::ImagePtr result = gfx::Image::create(std::move(bitmap), image.scale(), image.orientation());
    // The new image is made from bare pixels, so the stretching caps have to be put on again or
    // the copy would scale differently from its source.
    if (result && image.hasCapInsets()) {
        result = result->resizable(image.capInsets(), image.resizingMode());
    }
    return result;
}

} // namespace

std::shared_ptr<Button> Button::create(const gfx::Rect& frame) {
    return std::make_shared<Button>(frame);
}

Button::Button(const gfx::Rect& frame) : Control(frame), titleLabel_(Label::create()), imageView_(ImageView::create()) {
    titleLabel_->setBackgroundColor(std::nullopt);
    titleLabel_->setFont(gfx::Font::boldSystemFont(kTitleFontSize));
    titleLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
    titleLabel_->setShadowOffset({0, 0});
    titleLabel_->setHidden(true);
    imageView_->setHidden(true);
    // The image view goes in first, so the title lies above it where the two overlap.
    addSubview(imageView_);
    addSubview(titleLabel_);
    // This entry gives every state a title colour through the fallback in lookup().
    titleColors_[ControlStateNormal] = gfx::Color::whiteColor();
    updateParts();
}

Button::~Button() = default;

// --- Values per state

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    store(titles_, std::move(title), state);
    updateParts();
}

void Button::setTitleColor(std::optional<gfx::Color> color, unsigned state) {
    store(titleColors_, std::move(color), state);
    updateParts();
}

void Button::setTitleShadowColor(std::optional<gfx::Color> color, unsigned state) {
    store(titleShadowColors_, std::move(color), state);
    updateParts();
}

void Button::setImage(gfx::ImagePtr image, unsigned state) {
    // A null picture becomes "no value" and erases the entry. Stored as null, it would count as
    // the state's own choice and hide the normal picture instead of falling back to it.
    store(images_, image ? std::optional<gfx::ImagePtr>(std::move(image)) : std::nullopt, state);
    updateParts();
}

void Button::setBackgroundImage(gfx::ImagePtr image, unsigned state) {
    store(backgroundImages_, image ? std::optional<gfx::ImagePtr>(std::move(image)) : std::nullopt, state);
    updateParts();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    const std::string* v = lookup(titles_, state);
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

std::optional<gfx::Color> Button::titleColorForState(unsigned state) const {
    const gfx::Color* v = lookup(titleColors_, state);
    return v ? std::optional<gfx::Color>(*v) : std::nullopt;
}

std::optional<gfx::Color> Button::titleShadowColorForState(unsigned state) const {
    const gfx::Color* v = lookup(titleShadowColors_, state);
    return v ? std::optional<gfx::Color>(*v) : std::nullopt;
}

gfx::ImagePtr Button::imageForState(unsigned state) const {
    const gfx::ImagePtr* v = lookup(images_, state);
    return v ? *v : nullptr;
}

gfx::ImagePtr Button::backgroundImageForState(unsigned state) const {
    const gfx::ImagePtr* v = lookup(backgroundImages_, state);
    return v ? *v : nullptr;
}

void Button::setContentEdgeInsets(const gfx::EdgeInsets& insets) {
    // Insets move the parts without changing what they show, and the background ignores them, so
    // layout is enough here.
    contentInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const gfx::EdgeInsets& insets) {
    titleInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const gfx::EdgeInsets& insets) {
    imageInsets_ = insets;
    setNeedsLayout();
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts) {
    adjustsWhenHighlighted_ = adjusts;
    updateParts();
}

void Button::setAdjustsImageWhenDisabled(bool adjusts) {
    adjustsWhenDisabled_ = adjusts;
    updateParts();
}

// --- Looks

gfx::ImagePtr Button::shown(const std::map<unsigned, gfx::ImagePtr>& perState, DimCache& cache) const {
    const unsigned s = state();
    const gfx::ImagePtr* own = lookup(perState, s);
    if (!own || !*own) {
        return nullptr;
    }
    // This also covers the normal state, whose entry is an exact match. Dimming is left for
    // pictures borrowed from the normal state.
    if (perState.count(s) != 0) {
        return *own; // the state has its own picture
    }
    bool darken = isHighlighted() && adjustsWhenHighlighted_;
    bool fade = !isEnabled() && adjustsWhenDisabled_;
    if (!darken && !fade) {
        return *own;
    }
    // The cache holds one copy, rebuilt when the source or the effect changes. The darken flag
    // alone tells the effects apart: past the check above, not darkening means fading, and
    // darkening wins when both apply.
    if (cache.source != *own || cache.darken != darken || !cache.result) {
        cache.source = *own;
        cache.darken = darken;
        cache.result = dimmedCopy(**own, darken);
    }
    // If no copy could be made, the undimmed picture is shown rather than none.
    return cache.result ? cache.result : *own;
}

gfx::ImagePtr Button::displayedImage() const {
    return shown(images_, imageDim_);
}

gfx::ImagePtr Button::displayedBackgroundImage() const {
    // Image and background have separate caches, so they don't push out each other's copy.
    return shown(backgroundImages_, backgroundDim_);
}

void Button::stateDidChange() {
    updateParts();
}

void Button::updateParts() {
    auto title = currentTitle();
    titleLabel_->setText(title.value_or(std::string()));
    // An empty title hides the label just as a missing one does.
    titleLabel_->setHidden(!title || title->empty());
    titleLabel_->setTextColor(currentTitleColor().value_or(gfx::Color::whiteColor()));
    titleLabel_->setShadowColor(currentTitleShadowColor());
    gfx::ImagePtr image = displayedImage();
    imageView_->setImage(image);
    imageView_->setHidden(image == nullptr);
    // A new title or picture can change the sizes that layout works from, and the background needs
    // a redraw because no subview holds it.
    setNeedsLayout();
    setNeedsDisplay();
}

// --- Geometry

gfx::Rect Button::backgroundRectForBounds(const gfx::Rect& bounds) const {
    return bounds;
}

gfx::Rect Button::contentRectForBounds(const gfx::Rect& bounds) const {
    return bounds.insetBy(contentInsets_);
}

Button::PartSizes Button::partSizes(const gfx::Rect& contentRect) const {
    PartSizes sizes;
    const gfx::Rect imageArea = contentRect.insetBy(imageInsets_);
    const gfx::Rect titleArea = contentRect.insetBy(titleInsets_);
    if (gfx::ImagePtr image = imageView_->image()) {
        gfx::Size s = image->size();
        // The inner max keeps the upper bound at zero or more when insets exceed the space;
        // std::clamp is undefined if its upper bound lies below the lower one.
        sizes.image = {std::clamp(s.width, 0.0, std::max(0.0, imageArea.width())),
                       std::clamp(s.height, 0.0, std::max(0.0, imageArea.height()))};
    }
    if (!titleLabel_->text().empty()) {
        // The image takes its width first and the title gets the rest: in 100 points, a 30 point
        // image leaves 70 for a title that wants 90.
        double room = std::max(0.0, titleArea.width() - sizes.image.width);
        gfx::Size s = titleLabel_->sizeThatFits({room, titleArea.height()});
        sizes.title = {std::min(s.width, room), std::min(s.height, std::max(0.0, titleArea.height()))};
    }
    return sizes;
}

gfx::Rect Button::partRect(const gfx::Rect& contentRect, bool image) const {
    const PartSizes sizes = partSizes(contentRect);
    // Each part is aligned inside its own inset area, so title insets can shift the title alone.
    // When centred with room to spare, a left inset of 10 moves it by 5, because the area also
    // becomes 10 narrower.
    const gfx::Rect area = contentRect.insetBy(image ? imageInsets_ : titleInsets_);
    const gfx::Size own = image ? sizes.image : sizes.title;
    const double other = image ? sizes.title.width : sizes.image.width;
    const auto horizontal = contentHorizontalAlignment();
    const auto vertical = contentVerticalAlignment();
    // Both alignments number centre 0, start 1, end 2, fill 3; fill starts at the start.
    auto start = [](double min, double room, double size, int alignment) {
        return alignment == 0 ? min + (room - size) / 2 : alignment == 2 ? min + room - size : min;
    };
    gfx::Size size = own;
    // A filled part takes the width that the other part doesn't need.
    if (horizontal == ContentHorizontalAlignment::Fill) {
        size.width = std::max(0.0, area.width() - other);
    }
    if (vertical == ContentVerticalAlignment::Fill) {
        size.height = std::max(0.0, area.height());
    }
    // Image and title are placed as one group, image first.
    double x = start(area.minX(), area.width(), sizes.image.width + sizes.title.width, int(horizontal));
    // Centred in 100 points, a 20 point image and a 40 point title form a group of 60 starting at
    // 20, so the title starts at 40.
    if (!image) {
        x += sizes.image.width;
    }
    return {x, start(area.minY(), area.height(), size.height, int(vertical)), size.width, size.height};
}

gfx::Rect Button::imageRectForContentRect(const gfx::Rect& contentRect) const {
    return partRect(contentRect, true);
}

gfx::Rect Button::titleRectForContentRect(const gfx::Rect& contentRect) const {
    return partRect(contentRect, false);
}

// The offered size has no influence. A 20 by 20 image, a 50 by 18 title and content insets of 5 on
// all sides give 80 by 30; the image's and the title's own insets are not counted.
gfx::Size Button::sizeThatFits(gfx::Size size) const {
    (void)size;
    gfx::Size imageSize = imageView_->image() ? imageView_->image()->size() : gfx::Size{};
    gfx::Size titleSize = titleLabel_->text().empty() ? gfx::Size{} : titleLabel_->sizeThatFits({});
    gfx::Size fit{imageSize.width + titleSize.width + contentInsets_.left + contentInsets_.right,
                  std::max(imageSize.height, titleSize.height) + contentInsets_.top + contentInsets_.bottom};
    // The background is drawn across the whole bounds, so its size is compared with the total,
    // content insets included.
    if (gfx::ImagePtr background = currentBackgroundImage()) {
        fit.width = std::max(fit.width, background->size().width);
        fit.height = std::max(fit.height, background->size().height);
    }
    return fit;
}

void Button::layoutSubviews() {
    // Both parts are laid out from the same content rectangle, since each one's place depends on
    // the other's width.
    const gfx::Rect content = contentRectForBounds(bounds());
    imageView_->setFrame(imageRectForContentRect(content));
    titleLabel_->setFrame(titleRectForContentRect(content));
}

void Button::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    // This uses the dimmed version where one applies, and the whole background is painted whatever
    // part was asked for.
    if (gfx::ImagePtr background = displayedBackgroundImage()) {
        context.drawImage(*background, backgroundRectForBounds(bounds()));
    }
}

} // namespace ui
