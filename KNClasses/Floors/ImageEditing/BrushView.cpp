/*
 * Gathers finger strokes on a tiled canvas and hands each finished character over as a square
 * picture. The touch handlers pass samples with a speed to algorithm_, which calls draw from
 * within process to merge the new stamps into the tiles; drawRect then shows those tiles. A
 * repeating timer looks for the pause after a stroke and runs drawingDone, which crops, tells the
 * delegate and resets the canvas. fingerOutScreen_ and lastMotionTime_ carry the state from the
 * touch handlers to the timer. Views are made through create, because setUp needs a shared owner.
 */
#include "KNClasses/Floors/ImageEditing/BrushView.h"

#include "platform/base/Clock.h"
#include "platform/device/Device.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kWordSide = 160;

std::unique_ptr<gfx::Context> canvasContext(gfx::Size size) {
    return gfx::Context::createImage(size, false, 1.0);
}

gfx::ImagePtr blankTile() {
    const auto context = canvasContext(gfx::Size(BrushView::kTile, BrushView::kTile));
    return context ? context->image() : nullptr;
}

// Tiles are numbered row by row: index 9 is column 1 of row 1, at (40, 40).
gfx::Rect tileRect(int index) {
    return gfx::Rect(BrushView::kTile * (index % BrushView::kColumns), BrushView::kTile * (index / BrushView::kColumns),
                     BrushView::kTile, BrushView::kTile);
}

// Overlapping or touching.
bool covers(const gfx::Rect& a, const gfx::Rect& b) {
    // The comparisons include equality, so an update that begins exactly at x = 40 also takes in
    // the tile that ends there.
    return std::max(a.x(), b.x()) <= std::min(a.x() + a.width(), b.x() + b.width()) &&
           std::max(a.y(), b.y()) <= std::min(a.y() + a.height(), b.y() + b.height());
}

} // namespace

void BrushOrgStrokeImage::initWithImage(gfx::ImagePtr fullInk, gfx::ImagePtr dryInk) {
    color = gfx::Color::rgb255(0, 0, 0);
    fullInkOrgImage = std::move(fullInk);
    dryInkOrgImage = std::move(dryInk);
    // A placeholder until init_1 replaces it with the filled shape of the chosen ink.
    orgImage = dryInkOrgImage;
    useDryInk = false;
    // The full ink's pixel size sets the stamp's aspect for both inks. Without that image the
    // sides are 1 x 1, which gives square stamps.
    orgWidth = fullInkOrgImage ? fullInkOrgImage->pixelWidth() : 1;
    orgHeight = fullInkOrgImage ? fullInkOrgImage->pixelHeight() : 1;
}

// The colour is baked into the pictures, so this must run again after each change of colour or
// ink, as setStrokeColor and useDryInk do.
void BrushOrgStrokeImage::init_1() {
    const gfx::ImagePtr& shape = useDryInk ? dryInkOrgImage : fullInkOrgImage;
    orgImage = newImageFromMaskImage(shape, color);
    shadowImage = newImageFromMaskImage(shape, gfx::Color::white(0.5));
}

gfx::ImagePtr BrushOrgStrokeImage::newImageFromMaskImage(const gfx::ImagePtr& mask, gfx::Color fill) {
    if (!mask) {
        return nullptr;
    }
    const gfx::Size size = mask->size();
    const auto context = canvasContext(size);
    if (!context) {
        return nullptr;
    }
    const gfx::Rect whole(0, 0, size.width, size.height);
    // The clip has to come before the fill, since it limits only what is drawn after it.
    context->clipToMask(whole, *mask);
    context->setFillColor(fill);
    context->fillRect(whole);
    return context->image();
}

std::shared_ptr<BrushView> BrushView::create(const gfx::Rect& frame, gfx::ImagePtr background, gfx::ImagePtr fullInk,
                                             gfx::ImagePtr dryInk) {
    auto view = std::make_shared<BrushView>(frame);
    // This cannot happen in the constructor: setUp calls shared_from_this, which needs the
    // shared_ptr to exist already.
    view->setUp(std::move(background), std::move(fullInk), std::move(dryInk));
    return view;
}

BrushView::BrushView(const gfx::Rect& frame) : ui::View(frame) {}

void BrushView::setUp(gfx::ImagePtr background, gfx::ImagePtr fullInk, gfx::ImagePtr dryInk) {
    if (background) {
        setBackgroundColor(gfx::Color::patternImage(std::move(background)));
    }
    orgStroke_.initWithImage(std::move(fullInk), std::move(dryInk));
    orgStroke_.init_1();
    // The order matters here: init_0 derives the stamp height from the tip size, and it also
    // resets the brush scale, so setStrokeWidth follows further down.
    algorithm_.setOrgStroke(orgStroke_.orgWidth, orgStroke_.orgHeight);
    algorithm_.init_0();
    algorithm_.setIphoneType(getIPhoneType());
    algorithm_.setDrawView(this);
    algorithm_.setViewFrame(frame());
    // init_0 made its clip rectangle before the frame was known; this one uses the real size.
    algorithm_.initClipedRect();
    // A strong pointer in the callback would form a cycle with the timer the view owns, and the
    // view would not be released.
    std::weak_ptr<BrushView> weak = std::static_pointer_cast<BrushView>(shared_from_this());
    // The timer is the view's: it stops when the view goes.
    timer_.start(0.1, true, [weak] {
        if (const auto view = weak.lock()) {
            view->saveOneWordTask();
        }
    });
    effect_ = kShadowEffect;
    // 50 over the 40-point stamp is 1.25, which the model holds at 1, the full stamp size.
    setStrokeWidth(50);
    clearTiles();
    setOpaque(false);
}

int BrushView::getIPhoneType() {
    return Algorithm::iphoneTypeForMachine(device::Device::machine());
}

void BrushView::setStrokeColor(gfx::Color color) {
    orgStroke_.color = color;
    orgStroke_.init_1();
}

void BrushView::useDryInk(bool dry) {
    orgStroke_.useDryInk = dry;
    orgStroke_.init_1();
}

void BrushView::clearTiles() {
    const gfx::ImagePtr blank = blankTile();
    // All tiles can share one blank picture, because draw replaces a tile's pointer and does not
    // paint into the picture.
    tiles_.fill(blank);
    drawImage_.reset();
}

gfx::ImagePtr BrushView::canvasImage() const {
    const auto context = canvasContext(gfx::Size(kColumns * kTile, kRows * kTile));
    if (!context) {
        return nullptr;
    }
    for (size_t i = 0; i < tiles_.size(); ++i) {
        if (tiles_[i]) {
            context->drawImage(*tiles_[i], tileRect(static_cast<int>(i)));
        }
    }
    return context->image();
}

// Runs inside algorithm_.process for each move or stop. It consumes the path on every way out, so
// a segment's stamps are not drawn again with the next one.
void BrushView::draw() {
    std::vector<gfx::Rect>& path = algorithm_.getPath();
    const gfx::Rect update = algorithm_.getViewUpdateRect();
    std::vector<int> touched;
    for (int i = 0; i < kColumns * kRows; ++i) {
        if (covers(tileRect(i), update)) {
            touched.push_back(i);
        }
    }
    if (touched.empty()) {
        // A segment wholly outside the canvas: nothing to recompose.
        path.clear();
        return;
    }
    // The touched tiles fill a complete block of rows and columns, so their union contains no tile
    // that is missing from the list. An update of (70, 30, 40, 30) touches columns 1 and 2 in rows
    // 0 and 1, which gives (40, 0, 80, 80).
    gfx::Rect big = tileRect(touched.front());
    for (const int i : touched) {
        big = big.unionWith(tileRect(i));
    }
    bigRect_ = big;
    const auto context = canvasContext(big.size);
    if (!context) {
        path.clear();
        return;
    }
    const auto stamp = [&](const gfx::ImagePtr& tip, double shift) {
        if (!tip) {
            return;
        }
        for (const gfx::Rect& r : path) {
            context->drawImage(*tip,
                               gfx::Rect(r.x() - big.x() + shift, r.y() - big.y() + shift, r.width(), r.height()));
        }
    };
    // The layers go from bottom to top: new shadow, existing tiles, new ink. The shadow therefore
    // falls beneath what was written before instead of greying it.
    if (effect_ == kShadowEffect) {
        stamp(orgStroke_.shadowImage, algorithm_.getShadowDistance());
    }
    for (const int i : touched) {
        const gfx::Rect tile = tileRect(i);
        context->drawImage(*tiles_[static_cast<size_t>(i)],
                           gfx::Rect(tile.x() - big.x(), tile.y() - big.y(), kTile, kTile));
    }
    stamp(orgStroke_.orgImage, 0);
    drawImage_ = context->image();
    path.clear();
    for (const int i : touched) {
        const gfx::Rect tile = tileRect(i);
        const auto piece = canvasContext(gfx::Size(kTile, kTile));
        if (piece) {
            // The composed block is shifted so that this tile's part lands at the origin: with the
            // block at (80, 40) and the tile at (120, 40), it is drawn at (-40, 0).
            piece->drawImage(*drawImage_, gfx::Rect(big.x() - tile.x(), big.y() - tile.y(), big.width(), big.height()));
            tiles_[static_cast<size_t>(i)] = piece->image();
        }
    }
    setNeedsDisplayInRect(big);
}

void BrushView::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    // A cleared canvas has blank tiles: it shows its background only.
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const gfx::Rect tile = tileRect(static_cast<int>(i));
        if (tiles_[i] && tile.intersects(rect)) {
            context.drawImage(*tiles_[i], tile);
        }
    }
}

// Measures against the last point and time that a handler stored, so handlers must call it before
// they update those. With several fingers the first one counts; an empty set keeps the previous
// point.
void BrushView::readTouch(const ui::TouchSet& touches, const ui::Event& event) {
    currentEventTime_ = event.timestamp();
    if (!touches.empty()) {
        currentPoint_ = touches.front()->locationInView(this);
    }
    const double dt = currentEventTime_ - lastEventTime_;
    // Two events at one instant keep the last speed rather than dividing by nothing.
    currentVelocity_ = dt > 0 ? Velocity{static_cast<float>(std::abs(currentPoint_.x - lastPoint_.x) / dt),
                                         static_cast<float>(std::abs(currentPoint_.y - lastPoint_.y) / dt)}
                              : lastVelocity_;
}

void BrushView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    // Holds off the timer while the finger is down, so a character may have several strokes as
    // long as the pauses between them are short.
    fingerOutScreen_ = false;
    // wrighting_ stays set between strokes until drawingDone, so the delegate hears of the
    // beginning once per character.
    if (!wrighting_) {
        if (const auto delegate = delegate_.lock()) {
            delegate->messageCallBack_wrightingBegin();
        }
    }
    wrighting_ = true;
    currentEventTime_ = event.timestamp();
    if (!touches.empty()) {
        currentPoint_ = touches.front()->locationInView(this);
    }
    algorithm_.process({AlgorithmParam::kStart, currentPoint_, Velocity{}, currentEventTime_});
    moved_ = false;
    lastEventTime_ = currentEventTime_;
    // The pause is measured on the monotonic clock, while the speeds use event timestamps; the two
    // are not compared with each other.
    lastMotionTime_ = base::Clock::currentMonotonic();
    lastPoint_ = currentPoint_;
}

void BrushView::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    readTouch(touches, event);
    // The stored point and time stay as they were, so a slow start adds up: 0.5 points after 0.1
    // seconds is a speed of 5 and is ignored, but 3 points after 0.2 seconds is 15 and starts the
    // stroke.
    if (!moved_ && currentVelocity_.getRealVelocityInRatio(1) < 10) {
        // A resting finger: nothing is written yet.
        return;
    }
    algorithm_.process({AlgorithmParam::kMove, currentPoint_, currentVelocity_, event.timestamp()});
    lastVelocity_ = currentVelocity_;
    moved_ = true;
    lastEventTime_ = currentEventTime_;
    lastMotionTime_ = base::Clock::currentMonotonic();
    lastPoint_ = currentPoint_;
}

// The stop is processed even when no move came before it, so a tap leaves a dot. The time stored
// here starts the pause that saveOneWordTask waits for.
void BrushView::endStroke(const ui::TouchSet& touches, const ui::Event& event) {
    fingerOutScreen_ = true;
    readTouch(touches, event);
    algorithm_.process({AlgorithmParam::kStop, currentPoint_, currentVelocity_, event.timestamp()});
    lastEventTime_ = currentEventTime_;
    lastMotionTime_ = base::Clock::currentMonotonic();
    lastPoint_ = currentPoint_;
}

void BrushView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    endStroke(touches, event);
}

void BrushView::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    // A cancelled touch ends the stroke, so the word still finishes.
    endStroke(touches, event);
}

void BrushView::saveOneWordTask() {
    if (!fingerOutScreen_ || base::Clock::currentMonotonic() - lastMotionTime_ <= kWordPause) {
        return;
    }
    // An untouched clip rectangle has a negative width, so a canvas without stamps produces no
    // picture.
    if (algorithm_.getClipedRect().width() > 0) {
        drawingDone();
    }
}

void BrushView::drawingDone() {
    // A small character is cut from the whole canvas; any crop is made square about its centre.
    gfx::Rect crop = algorithm_.getClipedRect();
    // Both sides must be below 160 for this; the 320 x 480 canvas then becomes the square (-80, 0,
    // 480, 480) below.
    if (crop.width() < kWordSide && crop.height() < kWordSide) {
        crop = gfx::Rect(0, 0, kColumns * kTile, kRows * kTile);
    }
    if (crop.width() > crop.height()) {
        // Written bounds of (50, 100, 200, 120) become (50, 60, 200, 200). The square may reach
        // beyond the canvas, where nothing is drawn.
        crop = gfx::Rect(crop.x(), crop.y() - (crop.width() - crop.height()) / 2, crop.width(), crop.width());
    } else {
        crop = gfx::Rect(crop.x() - (crop.height() - crop.width()) / 2, crop.y(), crop.height(), crop.height());
    }
    const gfx::ImagePtr canvas = canvasImage();
    const auto context = canvasContext(crop.size);
    if (canvas && context) {
        context->drawImage(*canvas, gfx::Rect(-crop.x(), -crop.y(), canvas->size().width, canvas->size().height));
        word_ = context->image();
    }
    algorithm_.getPath().clear();
    algorithm_.getBigPath().clear();
    // The delegate gets the bounds as written, not the square crop, so they are read before
    // initClipedRect resets them.
    const gfx::Rect written = algorithm_.getClipedRect();
    if (const auto delegate = delegate_.lock()) {
        delegate->messageCallBack_image(word_, written);
    }
    // The reset follows the callback, during which canvasImage still returns the finished
    // character. Clearing fingerOutScreen_ keeps later ticks idle until another stroke ends.
    wrighting_ = false;
    fingerOutScreen_ = false;
    clearTiles();
    algorithm_.initClipedRect();
    setNeedsDisplay();
}
