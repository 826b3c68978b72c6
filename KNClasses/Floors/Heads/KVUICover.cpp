/*
 * Shows a picture scaled to the cover's width, places it by a stored position and lays a particle
 * effect over it. Pictures come in directly or as download answers through Asker; image_ keeps the
 * full picture, imageView_ the scaled one. netScale_.headTop and currY_ describe the same
 * placement: a display derives currY_ from headTop, a drag derives headTop from currY_, and the
 * cut-out reads currY_. Starting a download uses shared_from_this(), so a shared_ptr must already
 * own the cover.
 */
#include "KNClasses/Floors/Heads/KVUICover.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KLBaseLibs/KLUtility.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Log.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The cover's download asker: it holds the cover weakly, so a download in flight never keeps it alive.
class KVUICover::Asker : public PicwellManagerDelegate {
public:
    explicit Asker(std::weak_ptr<KVUICover> cover) : cover_(std::move(cover)) {}

    void webImageManagerDidFinishWithImage(PicwellManager& manager, const gfx::ImagePtr& image) override {
        if (auto cover = cover_.lock()) {
            cover->webImageManagerDidFinishWithImage(manager, image);
        }
    }
    void webImageManagerDidFailWithErrorForURL(PicwellManager& manager, const std::optional<net::Error>& error,
                                               const std::string& url) override {
        if (auto cover = cover_.lock()) {
            cover->webImageManagerDidFailWithErrorForURL(manager, error, url);
        }
    }

private:
    // The cover owns its asker through asker_, so a strong pointer here would form a cycle and
    // neither would be freed.
    std::weak_ptr<KVUICover> cover_;
};

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kIndicatorSide = 20;

} // namespace

std::shared_ptr<KVUICover> KVUICover::create(const gfx::Rect& frame) {
    return std::make_shared<KVUICover>(frame);
}

KVUICover::KVUICover(const gfx::Rect& frame) : ui::Control(frame) {
    initMemberVariables();
}

KVUICover::~KVUICover() {
    cancelDownloads();
}

// Runs inside the constructor, so nothing here may call shared_from_this(). The indicator is added
// after the picture to lie above it.
void KVUICover::initMemberVariables() {
    setClipsToBounds(true);
    const gfx::Rect b = bounds();
    imageView_ = ui::ImageView::create(b);
    addSubview(imageView_);
    indicator_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::White);
    indicator_->setFrame({(b.size.width - kIndicatorSide) / 2, b.size.height / 2 - 20 - kIndicatorSide / 2,
                          kIndicatorSide, kIndicatorSide});
    addSubview(indicator_);
    headWidth_ = 70;
    canMove_ = false;
    isFullSize_ = false;
    // Until another position is stored, headTop is 168 / 246, about 0.683: a picture shown 246
    // points high gets a currY_ of about 0, its top at the cover's top.
    netScale_ = {float(kHeadX / gfx::Screen::size().width), float(kHeadY / kReferenceHeight), 1.0f, 1.0f};
    isNeedEmmitter_ = true;
    special_ = 0;
}

// --- Pictures ---------------------------------------------------------------------------------------------

void KVUICover::setImage(gfx::ImagePtr image) {
    if (!image) {
        return;
    }
    image_ = std::move(image);
    calculatAndSetImageInCover();
}

// Scales image_ to the cover's width in device pixels, then divides by the screen scale to get the
// frame in points. A 1280 x 1920 picture in a 320-point cover at scale 2 is scaled by 0.5 and
// shown 320 x 480 points; a headTop of 0.4 then gives currY_ = 168 - 0.4 * 480 = -24.
void KVUICover::calculatAndSetImageInCover() {
    if (!image_ || image_->size().width <= 0) {
        return;
    }
    const double s = gfx::Screen::scale();
    auto scaled = UIImageKNAdditions::scaleImage(image_, bounds().size.width * s / image_->size().width);
    if (!scaled) {
        return;
    }
    imageView_->setImage(scaled);
    const gfx::Size shown{scaled->size().width / s, scaled->size().height / s};
    currX_ = 0;
    currY_ = kHeadY - netScale_.headTop * shown.height;
    auto delegate = delegate_.lock();
    // The negated comparison also takes in NaN, which currY_ <= 0.05 would pass on to the gap
    // branch. The margin absorbs rounding of the float headTop. With a coverstate_ other than 1 a
    // larger gap is not reported; the picture just sits lower.
    if (!(currY_ > 0.05)) {
        if (delegate) {
            delegate->coverDidUpdate(0);
        }
    } else if (coverstate_ == 1) {
        // A header cover stays at the top; its owner takes up the gap.
        if (delegate) {
            delegate->coverDidUpdate(float(currY_));
        }
        currY_ = 0;
    }
    if (std::isnan(currY_)) {
        currY_ = 0;
    }
    imageView_->setFrame({currX_, currY_, shown.width, shown.height});
}

void KVUICover::setImageFullSize(gfx::ImagePtr image) {
    // This first display still uses the old position; the call at the end places the picture again
    // once netScale_ is new, so the delegate can be told twice.
    setImage(image);
    if (!image || image->size().width <= 0 || image->size().height <= 0) {
        return;
    }
    currX_ = 0;
    currY_ = 0;
    const double screenWidth = gfx::Screen::size().width;
    auto scaled = UIImageKNAdditions::scaleImage(image, screenWidth / image->size().width);
    if (!scaled) {
        return;
    }
    imageView_->setImage(scaled);
    // On a 320-point screen a 640 x 960 picture becomes 320 x 480, so headTop is 168 / 480 = 0.35.
    // In a cover as wide as the screen the display below then computes 168 - 0.35 * 480, which is
    // 0 apart from float rounding.
    netScale_ = {float(kHeadX / scaled->size().width), float(kHeadY / scaled->size().height),
                 float(screenWidth / image->size().width), float(kReferenceHeight / image->size().height)};
    if (netheadWidth_ == 0) {
        netheadWidth_ = headWidth_;
    }
    calculatAndSetImageInCover();
}

void KVUICover::setImageWithURL(std::string_view url) {
    manager_ = PicwellManager::sharedManager();
    if (url.empty()) {
        return;
    }
    // Made on first use, since shared_from_this() cannot work in the constructor. Later downloads
    // reuse the same asker, which is what cancelDownloads() cancels by.
    if (!asker_) {
        asker_ = std::make_shared<Asker>(std::static_pointer_cast<KVUICover>(shared_from_this()));
    }
    indicator_->startAnimating();
    manager_->downloadWithURL(url, asker_);
}

void KVUICover::setImageWithURL(std::string_view url, gfx::ImagePtr placeholder) {
    // An earlier download shares this asker, so unless cancelled first its answer could replace
    // the new placeholder. The placeholder goes to the view only; image_ stays as it was.
    cancelDownloads();
    imageView_->setImage(std::move(placeholder));
    setImageWithURL(url);
}

void KVUICover::cancelDownloads() {
    if (manager_ && asker_) {
        manager_->cancelForDelegate(asker_);
    }
}

void KVUICover::webImageManagerDidFinishWithImage(PicwellManager&, const gfx::ImagePtr& image) {
    // The delegate call below may drop the last outside reference to the cover; this one lasts
    // until the method returns.
    auto keepAlive = shared_from_this();
    indicator_->stopAnimating();
    // The flag counts for one picture: cleared here, it leaves the next download to be placed by
    // the stored position.
    if (isFullSize_) {
        isFullSize_ = false;
        setImageFullSize(image);
    } else {
        setImage(image);
    }
    if (KLUtility::isHigherIOS5() && isNeedEmmitter_) {
        startEmmitter();
    }
    if (auto delegate = delegate_.lock()) {
        delegate->coverImageDidFinishLoad();
    }
}

void KVUICover::webImageManagerDidFailWithErrorForURL(PicwellManager&, const std::optional<net::Error>&,
                                                      const std::string&) {
    indicator_->stopAnimating();
}

// --- Position ---------------------------------------------------------------------------------------------

void KVUICover::setCoverPosition(const CGCoverScale& scale, gfx::ImagePtr image) {
    // Must come before setImage(), which reads headTop to place the picture.
    netScale_ = scale;
    netheadWidth_ = 70;
    setImage(std::move(image));
}

void KVUICover::setCoverPosition(const CGCoverScale& scale, float headWidth) {
    netScale_ = scale;
    netheadWidth_ = headWidth == 0 ? headWidth_ : headWidth;
}

// Clamps the new offset, then recomputes the stored position from it, the reverse of
// calculatAndSetImageInCover(). A 320 x 480 picture at -24 dragged by -16 lands at -40, and
// headTop becomes 208 / 480, about 0.433.
void KVUICover::moveToX(double, double dy) {
    if (!canMove_ || !imageView_->image()) {
        return;
    }
    const gfx::Rect frame = imageView_->frame();
    const double width = frame.size.width;
    const double height = frame.size.height;
    if (width <= 0 || height <= 0) {
        return;
    }
    currX_ = std::max(std::min(currX_, 0.0), bounds().size.width - width);
    currY_ += dy;
    // A picture taller than the window must keep it filled: at 480 points high it ranges from -280
    // to 0. A shorter one stays whole inside it: at 150 high, from 0 to 50. One formula cannot
    // serve both, as std::clamp needs its lower bound not above its upper.
    if (height > kMoveWindowHeight) {
        currY_ = std::clamp(currY_, kMoveWindowHeight - height, 0.0);
    } else {
        currY_ = std::clamp(currY_, 0.0, kMoveWindowHeight - height);
    }
    imageView_->setFrame({frame.origin.x, currY_, width, height});
    netScale_.headLeft = float(std::abs((currX_ - kHeadX) / width));
    netScale_.headTop = float(std::abs((currY_ - kHeadY) / height));
}

gfx::ImagePtr KVUICover::createCoverImage() const {
    const gfx::ImagePtr& shown = imageView_->image();
    if (!image_ || !shown || image_->size().width <= 0) {
        return nullptr;
    }
    // r is the scaled picture's width over the full one's, so s * currY_ / r turns points on the
    // cover into units of the full picture. For a 1280 x 1920 picture of scale 1 shown 320 points
    // wide on a scale 2 screen, r is 0.5; a currY_ of -24 starts the cut at row 96, and its size
    // is 1280 x 800.
    const double r = shown->size().width / image_->size().width;
    const double s = gfx::Screen::scale();
    const double width = image_->size().width;
    // A picture shown below the cover's top (a gap above it) is visible from its first row.
    const double top = currY_ > 0 ? 0 : std::abs(s * currY_ / r);
    // In whole pixels of the bitmap: the stored position is a float, and a crop grows outward to whole pixels.
    const double px = image_->scale();
    const gfx::Rect rect{std::round(std::abs(s * currX_ / r) * px), std::round(top * px), std::round(width * px),
                         std::round(kCutAspect * width * px)};
    return UIImageKNAdditions::getSubImage(image_, rect);
}

// --- Particle effects -------------------------------------------------------------------------------------

void KVUICover::setSpecial(int32_t special) {
    if (special < 0 || special > kLastSpecial) {
        base::log(base::LogLevel::Warning, "_special err");
        special = 0;
    }
    special_ = special;
}

// The old view goes first, since overwriting emmitter_ would leave it on the cover. The new one
// needs its size before EmitterLayer() reads its bounds. For types 0 and 2 an empty view is still
// added.
void KVUICover::startEmmitter() {
    cancelEmmitter();
    emmitter_ = ui::View::create({0, 0, bounds().size.width, bounds().size.height});
    emmitter_->setBackgroundColor(gfx::Color::clearColor());
    // Touches have to reach the cover underneath, or the picture could not be dragged while an
    // effect plays.
    emmitter_->setUserInteractionEnabled(false);
    EmitterLayer();
    addSubview(emmitter_);
}

void KVUICover::cancelEmmitter() {
    if (emmitter_) {
        emmitter_->removeFromSuperview();
        emmitter_.reset();
    }
}

namespace {

gfx::ImagePtr particle(std::string_view name) {
    return KCResManager::sharedInstance()->imageForKey(name);
}

// The effects' cells. Fields not named keep the emitter's defaults; the order is that of KVEmitterCell.
KVEmitterCell fireCell() {
    // Both the negative velocity at angle pi and the negative acceleration point up: at the mean
    // speed and lifetime a particle going straight up climbs 80 * 0.6 + 200 * 0.36 / 2 = 84
    // points. The alpha can be as low as 0.08 because additive drawing sums overlapping particles.
    return {.name = "fire",
            .contents = particle("DazFire"),
            .birthRate = 100,
            .lifetime = 0.6,
            .lifetimeRange = 0.21,
            .velocity = -80,
            .velocityRange = 30,
            .yAcceleration = -200,
            .emissionLongitude = kPi,
            .emissionRange = 1.1,
            .scaleSpeed = 0.3,
            .color = gfx::Color::rgba(1.0, 0.608, 0, 0.08)};
}

KVEmitterCell bubbleCell() {
    return {.name = {},
            .contents = particle("DazBubble"),
            .birthRate = 2,
            .lifetime = 4.5,
            .velocity = -50,
            .velocityRange = 20,
            .yAcceleration = -5,
            .emissionLongitude = kPi,
            .emissionRange = kPi / 2,
            .color = gfx::Color::rgba(1, 1, 1, 1),
            .alphaSpeed = -0.1};
}

KVEmitterCell flowerCell(std::string_view image) {
    return {.name = {},
            .contents = particle(image),
            .birthRate = 1.5,
            .lifetime = 5.5,
            .velocity = -20,
            .velocityRange = 50,
            .yAcceleration = 20,
            .emissionRange = kPi / 2,
            .spinRange = kPi / 4,
            .scale = 0.3,
            .scaleRange = 0.2};
}

KVEmitterCell snowCell(std::string_view image, double velocity, double birthRate, double emissionRange, double scale) {
    return {.name = {},
            .contents = particle(image),
            .birthRate = birthRate,
            .lifetime = 5.5,
            .velocity = velocity,
            .velocityRange = 20,
            .yAcceleration = 2,
            .emissionRange = emissionRange,
            .spinRange = kPi,
            .scale = scale};
}

KVEmitterCell rainCell() {
    // The negative velocity reverses the angle of -0.15 pi, so drops fall to the right: at 500
    // points per second, about 227 across and 446 down. With no emission range they start out
    // parallel.
    return {.name = {},
            .contents = particle("DazRain"),
            .birthRate = 300,
            .lifetime = 0.6,
            .velocity = -500,
            .velocityRange = 200,
            .yAcceleration = 50,
            .emissionLongitude = -0.15 * kPi,
            .scale = 0.25,
            .color = gfx::Color::rgba(1, 1, 1, 0.7),
            .alphaRange = 0.5};
}

KVEmitterCell heartCell() {
    // The acceleration works against the rise: at the mean speed a heart going straight up turns
    // after about 3.3 seconds and 167 points, then sinks. Its alpha of 0.5 reaches 0 after 10
    // seconds, so fading ends it before its lifetime of 11 does.
    return {.name = "heart",
            .contents = particle("DazHeart"),
            .birthRate = 5,
            .lifetime = 11,
            .velocity = -100,
            .velocityRange = 60,
            .yAcceleration = 30,
            .emissionLongitude = kPi,
            .emissionRange = 0.55 * kPi,
            .spinRange = 2 * kPi,
            .scale = 0.5,
            .scaleSpeed = 0.1,
            .color = gfx::Color::rgba(0.8, 0, 0.8, 0.5),
            .redRange = 0.3,
            .blueRange = 0.3,
            .alphaSpeed = -0.05};
}

KVEmitterCell starCell() {
    return {.name = {},
            .contents = particle("DazStarA"),
            .birthRate = 3,
            .lifetime = 2.5,
            .spinRange = kPi / 4,
            .scale = 0.35,
            .scaleRange = 0.2,
            .color = gfx::Color::rgba(1, 1, 1, 0.9),
            .alphaRange = 0.2,
            .alphaSpeed = -0.4};
}

KVEmitterCell fireflyCell() {
    return {.name = {},
            .contents = particle("DazFireFly"),
            .birthRate = 5,
            .lifetime = 5,
            .velocity = 0,
            .velocityRange = 100,
            .xAcceleration = -20,
            .yAcceleration = -20,
            .scale = 0.7,
            .scaleRange = 0.3,
            .scaleSpeed = -0.3,
            .color = gfx::Color::rgba(0.804, 0.941, 0, 0.8)};
}

struct EffectLayout {
    gfx::Point position;
    gfx::Size size;
    KVEmitterMode mode = KVEmitterMode::Outline;
    KVEmitterShape shape = KVEmitterShape::Line;
    KVEmitterRenderMode render = KVEmitterRenderMode::Unordered;
    std::vector<KVEmitterCell> cells;
};

// Where and how each effect type emits over a w x h view; none for the types without particles.
std::optional<EffectLayout> effectLayout(int32_t type, double w, double h) {
    const gfx::Point bottom{w / 2, h - 30};
    const gfx::Point top{w / 2, -30};
    const gfx::Point middle{w / 2, h / 2};
    using Mode = KVEmitterMode;
    using Shape = KVEmitterShape;
    using Render = KVEmitterRenderMode;
    switch (type) {
    case 1: {
        KVEmitterCell slow = bubbleCell();
        slow.velocity = -25;
        slow.scale = 0.5;
        slow.birthRate = 4;
        slow.color = gfx::Color::rgba(1, 1, 1, 0.6);
        return EffectLayout{bottom, {w, 0}, Mode::Outline, Shape::Line, Render::Unordered, {bubbleCell(), slow}};
    }
    case 3:
        return EffectLayout{top,
                            {w, 0},
                            Mode::Outline,
                            Shape::Line,
                            Render::Unordered,
                            {flowerCell("DazFlowerA"), flowerCell("DazFlowerB")}};
    case 4:
        return EffectLayout{bottom, {2 * w, 0}, Mode::Outline, Shape::Line, Render::Additive, {fireCell()}};
    case 5:
        // Large flakes fall fastest and are rarest, small ones are slow and frequent, which gives
        // depth. Together 14 flakes a second living 5.5 seconds make about 77 at a time.
        return EffectLayout{top,
                            {w, 0},
                            Mode::Outline,
                            Shape::Line,
                            Render::Unordered,
                            {snowCell("DazSnowA", -100, 2, kPi / 4, 0.7), snowCell("DazSnowA", -80, 4, kPi / 10, 0.5),
                             snowCell("DazSnowB", -50, 8, kPi / 20, 0.3)}};
    case 6:
        return EffectLayout{top, {2 * w, 0}, Mode::Outline, Shape::Line, Render::Unordered, {rainCell()}};
    case 7:
        return EffectLayout{bottom, {w / 4, 0}, Mode::Outline, Shape::Line, Render::Additive, {heartCell()}};
    case 8:
        return EffectLayout{middle, {w, h}, Mode::Volume, Shape::Rectangle, Render::Unordered, {starCell()}};
    case 9:
        return EffectLayout{middle, {w, h}, Mode::Volume, Shape::Rectangle, Render::Unordered, {fireflyCell()}};
    default:
        return std::nullopt;
    }
}

} // namespace

// Needs the view made by startEmmitter(). Each call that finds an effect adds one more layer to
// that view, so changing the effect goes through startEmmitter(), which begins with a fresh one.
void KVUICover::EmitterLayer() {
    if (!emmitter_) {
        return;
    }
    const double w = emmitter_->bounds().size.width;
    const double h = emmitter_->bounds().size.height;
    auto effect = effectLayout(special_, w, h);
    if (!effect) {
        return;
    }
    auto layer = KVEmitterLayer::create();
    layer->setFrame({0, 0, w, h});
    layer->setEmitterPosition(effect->position);
    layer->setEmitterSize(effect->size);
    layer->setEmitterMode(effect->mode);
    layer->setEmitterShape(effect->shape);
    layer->setRenderMode(effect->render);
    layer->setEmitterCells(std::move(effect->cells));
    // Has to follow setEmitterCells(), because the key path looks the cell up by its name. At 1280
    // births a second and a mean lifetime of 0.6 seconds about 768 particles live at once, well
    // under kMaxParticles.
    if (special_ == 4) {
        // The fire burns far denser than its cell says, along a line one screen wide.
        layer->setValueForKeyPath("emitterCells.fire.birthRate", 1280);
        layer->setEmitterSize({320, 0});
    }
    emmitter_->layer()->addSublayer(layer);
}

// The code cannot be computed as 10800 plus the type: type 9 has 10802, and type 2 has none.
std::optional<std::string_view> KVUICover::actionCodeForEmitterType(int32_t type) {
    switch (type) {
    case 0:
        return "10800";
    case 1:
        return "10801";
    case 3:
        return "10803";
    case 4:
        return "10804";
    case 5:
        return "10805";
    case 6:
        return "10806";
    case 7:
        return "10807";
    case 8:
        return "10808";
    case 9:
        return "10802";
    default:
        return std::nullopt;
    }
}

void KVUICover::addActionLogWithEmitterType(int32_t type) {
    if (auto code = actionCodeForEmitterType(type)) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf(*code);
    }
}

// --- Touches ----------------------------------------------------------------------------------------------

void KVUICover::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    if (!touches.empty()) {
        gestureStartPoint_ = touches.front()->locationInView(this);
    }
    // The control's tracking refuses itself while the picture can move.
    ui::Control::touchesBegan(touches, event);
}

void KVUICover::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
    if (touches.empty()) {
        return;
    }
    const gfx::Point now = touches.front()->locationInView(this);
    offsetX_ = now.x - gestureStartPoint_.x;
    offsetY_ = now.y - gestureStartPoint_.y;
    // Smaller movements are not lost: the start point moves on only after a step, so two events of
    // 1 point each add up to one step of 2.
    if (std::abs(offsetY_) >= 2) {
        moveToX(offsetX_, offsetY_);
        gestureStartPoint_ = now;
    }
}

bool KVUICover::beginTrackingWithTouch(const ui::Touch& touch, const ui::Event& event) {
    return !canMove_ && ui::Control::beginTrackingWithTouch(touch, event);
}

bool KVUICover::continueTrackingWithTouch(const ui::Touch& touch, const ui::Event& event) {
    return !canMove_ && ui::Control::continueTrackingWithTouch(touch, event);
}
