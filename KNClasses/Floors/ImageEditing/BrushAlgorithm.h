#pragma once
// The stroke model of the finger brush: touch samples (point, finger speed, time) become stamp rectangles of
// the brush tip along a smoothed quadratic curve, about one point apart, smaller as the smoothed speed grows.
// Each processed segment also gives the canvas rectangle to redraw, and the model keeps the bounding rectangle
// of everything stamped since the last reset.
//
// Units: canvas points (y down) and seconds; speeds in points per second, compared with the speed constants
// after multiplying by screenRatio. Main thread only.

#include "platform/gfx/Geometry.h"

#include <string>
#include <vector>

struct Velocity {
    float velocityX = 0;
    float velocityY = 0;

    float getRealVelocityInRatio(float ratio) const;
    void scale(float factor);
    std::string toString() const;
};

// One touch sample: flag 1 start, 2 move, 3 stop.
struct AlgorithmParam {
    static constexpr int kStart = 1;
    static constexpr int kMove = 2;
    static constexpr int kStop = 3;
    int flag = 0;
    gfx::Point point;
    Velocity v;
    double eventTime = 0;
};

// One processed segment: its redraw rectangle and the range of its stamps in the path when it was made.
struct BigRect {
    gfx::Rect rect;
    int startIndex = 0;
    int endIndex = 0;
    std::string toString() const;
};

// The canvas the model tells to draw after each segment.
class AlgorithmDrawTarget {
public:
    virtual ~AlgorithmDrawTarget() = default;
    virtual void draw() = 0;
};

class Algorithm {
public:
    static constexpr float kNormalSpeed = 400;
    static constexpr float kTopSpeed = 2000;
    static constexpr float kAccelerationLimit = 10;

    // The tip's pixel size sets the stamp's aspect.
    void setOrgStroke(int pixelWidth, int pixelHeight);
    void init_0();
    void setDrawView(AlgorithmDrawTarget* view) { drawView_ = view; }
    void setViewFrame(const gfx::Rect& frame) { viewFrame_ = frame; }
    // An empty rectangle whose far corner is the origin, so the first union takes the first stamp.
    void initClipedRect();
    void updateClipedRect(const gfx::Rect& rect);
    // The largest stamp scale, width / stampWidth held within 0.2 and 1.
    void setBrushWidth(int width);
    void setOriginalScale(float scale);
    // Device class 1 to 4: how sparsely long curves are stamped.
    void setIphoneType(int type) { iphoneType_ = type; }
    static int iphoneTypeForMachine(const std::string& machine);

    void process(const AlgorithmParam& param);

    std::vector<gfx::Rect>& getPath() { return path_; }
    std::vector<BigRect>& getBigPath() { return bigPath_; }
    gfx::Rect getViewUpdateRect() const { return viewUpdateRect_; }
    gfx::Rect getClipedRect() const { return clipedRect_; }
    float getShadowDistance() const { return shadowDistance_; }
    float stampWidth() const { return stampWidth_; }
    float stampHeight() const { return stampHeight_; }
    float originalScale() const { return originalScale_; }
    float ratio() const { return ratio_; }

private:
    void canculateRealOriginalWidth();
    void processStart(gfx::Point point);
    void processMove(gfx::Point point, Velocity v, double time);
    void processStop(gfx::Point point, Velocity v);
    void adjustCurrentVelocity(float distance, double time);
    void generateBezierPath(gfx::Point p0, gfx::Point p1, gfx::Point p2, Velocity v0, Velocity v1, Velocity v2);
    float convertVelocity2Ratio(const Velocity& v);
    gfx::Rect getRealRect(gfx::Point centre, float ratio) const;

    AlgorithmDrawTarget* drawView_ = nullptr;
    int tipWidth_ = 1;
    int tipHeight_ = 1;
    float originalScale_ = 0.5f;
    float ratio_ = 1;
    float screenRatio_ = 1;
    float stampWidth_ = 40;
    float stampHeight_ = 40;
    Velocity currentVelocity_, lastVelocity_, drawVelocity_, lastDrawVelocity_;
    gfx::Point currentPoint_, lastPoint_, drawPoint_, lastDrawPoint_;
    bool moved_ = false;
    float shadowDistance_ = 10;
    std::vector<gfx::Rect> path_;
    std::vector<BigRect> bigPath_;
    gfx::Rect viewUpdateRect_;
    gfx::Rect clipedRect_;
    gfx::Rect viewFrame_;
    int lastFastMoveTime_ = 0;
    int iphoneType_ = 4;
};
