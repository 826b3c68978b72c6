#include "KNClasses/Floors/Components/Widgets/ZTProgressBar.h"

#include "core/Skin/UIImageKNAdditions.h"
#include "platform/gfx/Context.h"

namespace {

constexpr double kStripesInset = 3;
constexpr double kStripeWidth = 5;
constexpr double kStripeSlant = 8;
constexpr double kMaxOffset = 9; // past it the shift starts again at 0

} // namespace

std::shared_ptr<ZTProgressBar> ZTProgressBar::create(const gfx::Rect& frame) {
    return std::make_shared<ZTProgressBar>(frame);
}

ZTProgressBar::ZTProgressBar(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clearColor());
    initializeProgressBar();
    setAnimated(true);
    bgImg_ = UIImageKNAdditions::middleStretchableImageWithKey("progress_bar_bg");
    maskView_ = ui::ImageView::create({0, 0, frame.width(), frame.height()});
    maskView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("progress_bar_mask"));
    addSubview(maskView_);
}

ZTProgressBar::~ZTProgressBar() = default;

void ZTProgressBar::initializeProgressBar() {
    progressOffset_ = 0;
    animationTimer_.stop();
    setAnimated(true);
}

void ZTProgressBar::setAnimated(bool animated) {
    animated_ = animated;
    if (animated && !animationTimer_.isValid()) {
        // The timer is a member: it stops when the bar goes, so `this` is never reached after that.
        animationTimer_.start(kFrameInterval, true, [this] { setNeedsDisplay(); });
    } else if (!animated) {
        animationTimer_.stop();
    }
}

void ZTProgressBar::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect; // the dirty part; the stripes are laid out over the whole bar
    const gfx::Rect r = bounds();
    cornerRadius_ = r.height() * 0.5;
    progressOffset_ = progressOffset_ > kMaxOffset ? 0 : progressOffset_ + 1;
    if (progress_ > 0) {
        drawProgressBarWithRect(context, r);
        drawStripesWithRect(context, {kStripesInset, kStripesInset, r.width() * progress_ - 2 * kStripesInset,
                                      r.height() - 2 * kStripesInset});
    }
}

void ZTProgressBar::drawProgressBarWithRect(gfx::Context& context, const gfx::Rect& rect) const {
    if (bgImg_) {
        context.drawImage(*bgImg_, rect);
    }
}

void ZTProgressBar::drawStripesWithRect(gfx::Context& context, const gfx::Rect& rect) const {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return; // a fill narrower than the insets: a reversed rectangle would stripe the bar's left end
    }
    gfx::Path stripes;
    const double count = rect.width() / kStripeSpacing + 10;
    for (int k = 0; k <= count; ++k) {
        addStripe(stripes, {kStripeSpacing * k + progressOffset_, kStripesInset}, rect);
    }
    gfx::Context::StateGuard guard(context);
    context.clipToRoundedRect(rect, cornerRadius_);
    context.clipToPath(stripes);
    context.setFillColor(gfx::Color::white(0, 0.15));
    context.fillRect(rect);
}

void ZTProgressBar::addStripe(gfx::Path& path, gfx::Point origin, const gfx::Rect& bounds) {
    // 5 points wide, leaning 8 points to the left over the height.
    path.moveTo(origin);
    path.lineTo({origin.x + kStripeWidth, origin.y});
    path.lineTo({origin.x + kStripeWidth - kStripeSlant, origin.y + bounds.height()});
    path.lineTo({origin.x - kStripeSlant, origin.y + bounds.height()});
    path.closeSubpath();
}
