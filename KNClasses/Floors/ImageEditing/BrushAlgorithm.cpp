/*
 * Turns finger samples into brush stamps that shrink as the smoothed speed rises. A start sample
 * sets up the state in process; each later move or stop normally adds one quadratic curve between
 * midpoints of successive finger points. The speed is limited by adjustCurrentVelocity, blended
 * along the curve with the same weights as the position, and turned into a stamp scale. Stamps
 * collect in path_ for the draw target to consume, while the clip rectangle grows until
 * initClipedRect. Call setOrgStroke before init_0, and set the brush width after it.
 */
#include "KNClasses/Floors/ImageEditing/BrushAlgorithm.h"

#include "platform/base/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

gfx::Point midpoint(gfx::Point a, gfx::Point b) {
    return gfx::Point((a.x + b.x) / 2, (a.y + b.y) / 2);
}

float distance(gfx::Point a, gfx::Point b) {
    return static_cast<float>(std::hypot(a.x - b.x, a.y - b.y));
}

Velocity mean(const Velocity& a, const Velocity& b) {
    return Velocity{(a.velocityX + b.velocityX) / 2, (a.velocityY + b.velocityY) / 2};
}

// The curve starts at p0 (u = 0), ends at p2 (u = 1) and is pulled towards p1: at u = 0.5 the
// weights are 1/4, 1/2 and 1/4.
double bezier(double p0, double p1, double p2, double u) {
    return (1 - u) * (1 - u) * p0 + 2 * u * (1 - u) * p1 + u * u * p2;
}

} // namespace

// With a ratio of 0.75, components of 300 and 400 give 0.75 * 500 = 375.
float Velocity::getRealVelocityInRatio(float ratio) const {
    return ratio * std::sqrt(velocityX * velocityX + velocityY * velocityY);
}

void Velocity::scale(float factor) {
    velocityX *= factor;
    velocityY *= factor;
}

std::string Velocity::toString() const {
    char text[128];
    std::snprintf(text, sizeof text, "速度 大小%f____(%f,%f)", getRealVelocityInRatio(1), velocityX, velocityY);
    return text;
}

std::string BigRect::toString() const {
    char text[160];
    std::snprintf(text, sizeof text, "BigRect:  startIndex = %i, endIndex = %i \n rect = (%f,%f,%f,%f)", startIndex,
                  endIndex, rect.x(), rect.y(), rect.width(), rect.height());
    return text;
}

int Algorithm::iphoneTypeForMachine(const std::string& machine) {
    if (machine == "iPhone4,1") {
        return 1;
    }
    if (machine == "iPhone3,1") {
        return 2;
    }
    // Matching is exact; every other model string gets class 4, which roughly halves the stamps of
    // long curves.
    return machine == "iPhone2,1" ? 3 : 4;
}

// Each side is at least 1 because canculateRealOriginalWidth divides by the width. A new aspect
// takes effect at the next init_0.
void Algorithm::setOrgStroke(int pixelWidth, int pixelHeight) {
    tipWidth_ = std::max(1, pixelWidth);
    tipHeight_ = std::max(1, pixelHeight);
}

void Algorithm::init_0() {
    path_.clear();
    bigPath_.clear();
    moved_ = false;
    screenRatio_ = 1;
    originalScale_ = 0.5f;
    currentPoint_ = lastPoint_ = drawPoint_ = lastDrawPoint_ = gfx::Point();
    lastFastMoveTime_ = 0;
    currentVelocity_ = lastVelocity_ = drawVelocity_ = lastDrawVelocity_ = Velocity{};
    shadowDistance_ = 10;
    ratio_ = originalScale_;
    canculateRealOriginalWidth();
    initClipedRect();
}

// The stamp is 30 / 0.75 = 40 points wide and keeps the tip's proportions: a tip of 60 x 120
// pixels gives a height of 80.
void Algorithm::canculateRealOriginalWidth() {
    screenRatio_ = 0.75f;
    stampWidth_ = 30 / screenRatio_;
    stampHeight_ = stampWidth_ * static_cast<float>(tipHeight_) / static_cast<float>(tipWidth_);
}

// A 320 x 480 frame gives (320, 480, -320, -480), so the right and bottom edges lie at 0 and a
// first stamp of (100, 100, 20, 20) becomes the whole union. The negative width also tells that
// nothing has been stamped yet.
void Algorithm::initClipedRect() {
    clipedRect_ = gfx::Rect(viewFrame_.width(), viewFrame_.height(), -viewFrame_.width(), -viewFrame_.height());
}

void Algorithm::updateClipedRect(const gfx::Rect& r) {
    // The old far edges are worked out first, because the size must be measured again from the new
    // origin.
    const double oldRight = clipedRect_.x() + clipedRect_.width();
    const double oldBottom = clipedRect_.y() + clipedRect_.height();
    const double x = std::min(clipedRect_.x(), r.x());
    const double y = std::min(clipedRect_.y(), r.y());
    clipedRect_ =
        gfx::Rect(x, y, std::max(oldRight, r.x() + r.width()) - x, std::max(oldBottom, r.y() + r.height()) - y);
}

// Needs the stamp width from init_0: at 40 points, a width of 20 gives a scale of 0.5 and a width
// of 50 is held at 1.
void Algorithm::setBrushWidth(int width) {
    setOriginalScale(static_cast<float>(width) / stampWidth_);
}

void Algorithm::setOriginalScale(float scale) {
    originalScale_ = std::clamp(scale, 0.2f, 1.0f);
}

void Algorithm::process(const AlgorithmParam& param) {
    if (param.flag == AlgorithmParam::kStart) {
        processStart(param.point);
        return;
    }
    if (param.flag != AlgorithmParam::kMove && param.flag != AlgorithmParam::kStop) {
        return;
    }
    const double x0 = std::trunc(drawPoint_.x);
    const double y0 = std::trunc(drawPoint_.y);
    BigRect segment;
    segment.startIndex = static_cast<int>(path_.size());
    if (param.flag == AlgorithmParam::kMove) {
        processMove(param.point, param.v, param.eventTime);
    } else {
        processStop(param.point, param.v);
    }
    const double x1 = std::trunc(drawPoint_.x);
    const double y1 = std::trunc(drawPoint_.y);
    const double stampW = stampWidth_ * originalScale_;
    const double stampH = stampHeight_ * originalScale_;
    // Spans both ends of the curve with half a full-size stamp around them, plus the shadow's
    // offset to the right and below. Ends at (100, 100) and (120, 110) with a 40 x 40 stamp and a
    // shadow of 10 give (80, 80, 70, 60).
    viewUpdateRect_ =
        gfx::Rect(std::min(x0, x1) - stampW / 2, std::min(y0, y1) - stampH / 2,
                  std::abs(x0 - x1) + stampW + shadowDistance_, std::abs(y0 - y1) + stampH + shadowDistance_);
    // A resting first move adds no stamps, which leaves endIndex at startIndex - 1, an empty
    // range.
    segment.endIndex = static_cast<int>(path_.size()) - 1;
    segment.rect = viewUpdateRect_;
    bigPath_.push_back(segment);
    if (drawView_) {
        drawView_->draw();
    }
}

// Stamps nothing itself. Both speed components become about 377, since 0.75 * 1.414 * 377 is the
// normal speed of 400, at which a stamp has its full size.
void Algorithm::processStart(gfx::Point point) {
    lastPoint_ = drawPoint_ = lastDrawPoint_ = point;
    const float s = kNormalSpeed / screenRatio_ / 1.414f;
    lastDrawVelocity_ = lastVelocity_ = Velocity{s, s};
    moved_ = false;
}

void Algorithm::processMove(gfx::Point point, Velocity v, double time) {
    if (v.getRealVelocityInRatio(screenRatio_) > kNormalSpeed) {
        // Kept in whole seconds: a fast move at 12.3 is stored as 12, and adjustCurrentVelocity
        // compares later times with that 12.
        lastFastMoveTime_ = static_cast<int>(std::trunc(time));
    }
    if (!moved_) {
        const float speed = v.getRealVelocityInRatio(1);
        // A sample dropped here leaves the points untouched, so the first curve still begins where
        // the finger came down.
        if (speed <= 10) {
            base::log(base::LogLevel::Debug, "Algorithm:  processMove_point");
            return;
        }
        // The stroke's first curve starts at the normal speed, in the finger's direction.
        Velocity start = v;
        start.scale(kNormalSpeed / (speed * screenRatio_));
        lastVelocity_ = lastDrawVelocity_ = start;
    }
    // The last finger point is the control point between two midpoints. Finger points (0, 0), (10,
    // 0) and (20, 10) give a second curve from (5, 0) to (15, 5) around (10, 0); it leaves (5, 0)
    // in the direction in which the first curve arrived, so the join has no corner.
    drawPoint_ = midpoint(point, lastPoint_);
    const float d = distance(drawPoint_, lastDrawPoint_);
    currentVelocity_ = v;
    adjustCurrentVelocity(d, time);
    currentPoint_ = point;
    drawPoint_ = midpoint(point, lastPoint_);
    drawVelocity_ = mean(currentVelocity_, lastVelocity_);
    generateBezierPath(lastDrawPoint_, lastPoint_, drawPoint_, lastDrawVelocity_, lastVelocity_, drawVelocity_);
    // The previous values move on last, because the speed limit and the curve both read them.
    lastVelocity_ = currentVelocity_;
    lastDrawVelocity_ = drawVelocity_;
    lastPoint_ = currentPoint_;
    lastDrawPoint_ = drawPoint_;
    moved_ = true;
}

// After a tap at one point the three curve points coincide, and the curve is a dot of two stamps.
void Algorithm::processStop(gfx::Point point, Velocity v) {
    currentPoint_ = point;
    drawPoint_ = midpoint(point, lastPoint_);
    drawVelocity_ = mean(v, lastVelocity_);
    // The stroke ends thinner.
    drawVelocity_.scale(2);
    generateBezierPath(lastDrawPoint_, lastPoint_, drawPoint_, lastDrawVelocity_, lastVelocity_, drawVelocity_);
    moved_ = false;
}

void Algorithm::adjustCurrentVelocity(float d, double time) {
    const float c = currentVelocity_.getRealVelocityInRatio(screenRatio_);
    if (c > kTopSpeed) {
        currentVelocity_.scale(kTopSpeed / c);
    } else if (time - lastFastMoveTime_ < 1 && c < kNormalSpeed && c > 0) {
        // After a fast move the stroke does not fatten again for about a second.
        currentVelocity_.scale(kNormalSpeed / c);
    }
    // The speed changes by at most the limit per point of travel; no travel, no change.
    if (d <= 0) {
        return;
    }
    const float a = lastVelocity_.getRealVelocityInRatio(screenRatio_);
    const float b = currentVelocity_.getRealVelocityInRatio(screenRatio_);
    // From 400 towards 1000 over 20 points of travel, the change is held to 10 * 20 and the result
    // is 600; from 1000 towards 400 it is 800.
    if (std::abs(b - a) / d > kAccelerationLimit) {
        // The floor of 1 keeps the division defined when the finger has stopped.
        const float bounded = std::max(b, 1.0f);
        currentVelocity_.scale(bounded > a ? (a + kAccelerationLimit * d) / bounded
                                           : (a - kAccelerationLimit * d) / bounded);
    }
}

void Algorithm::generateBezierPath(gfx::Point p0, gfx::Point p1, gfx::Point p2, Velocity v0, Velocity v1, Velocity v2) {
    // The two control legs are together at least as long as the curve, so stamps lie about a point
    // apart or closer. The added 2 keeps n positive when the points coincide.
    int n = static_cast<int>(distance(p0, p1) + distance(p2, p1)) + 2;
    if (n > 70) {
        // A count of 100 stays 100 for class 1, becomes 76 for classes 2 and 3, and 51 otherwise.
        if (iphoneType_ == 2 || iphoneType_ == 3) {
            n = 3 * n / 4 + 1;
        } else if (iphoneType_ != 1) {
            n = n / 2 + 1;
        }
    }
    const float step = 1.0f / static_cast<float>(n);
    float u = 0;
    gfx::Rect last;
    // u ends one step short of 1: p2 is left to the next curve, which starts there.
    for (int i = 0; i < n; ++i, u += step) {
        const gfx::Point centre(bezier(p0.x, p1.x, p2.x, u), bezier(p0.y, p1.y, p2.y, u));
        const Velocity speed{static_cast<float>(bezier(v0.velocityX, v1.velocityX, v2.velocityX, u)),
                             static_cast<float>(bezier(v0.velocityY, v1.velocityY, v2.velocityY, u))};
        last = getRealRect(centre, convertVelocity2Ratio(speed));
        path_.push_back(last);
        if (i == 0) {
            updateClipedRect(last);
        }
    }
    updateClipedRect(last);
}

// Speeds up to 400 give the full scale, 800 gives half, and 2000 or more the floor of 0.2. The
// brush width's scale then multiplies this.
float Algorithm::convertVelocity2Ratio(const Velocity& v) {
    const float speed = v.getRealVelocityInRatio(screenRatio_);
    // A resting finger writes at full size.
    const float scale = speed > 0 ? std::clamp(kNormalSpeed / speed, 0.2f, 1.0f) : 1.0f;
    ratio_ = scale * originalScale_;
    return ratio_;
}

// Truncation puts stamps on whole points: a centre x of 100.7 with a width of 20 starts at 90. At
// the smallest scale, 0.2 * 0.2, a 40-point width is 1.6 and becomes 1.
gfx::Rect Algorithm::getRealRect(gfx::Point centre, float ratio) const {
    const int w = static_cast<int>(stampWidth_ * ratio);
    const int h = static_cast<int>(stampHeight_ * ratio);
    return gfx::Rect(static_cast<int>(centre.x) - w / 2, static_cast<int>(centre.y) - h / 2, w, h);
}
