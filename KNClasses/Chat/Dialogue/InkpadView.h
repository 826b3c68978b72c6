#pragma once
// The private picture editor's canvas: a background picture scaled into the view, freehand strokes drawn over
// it with one finger while drawing is on, whole strokes undone and redone, and another view's rendering
// stamped onto the picture. `image` is always the flattened picture at the view's size and the screen's scale.
//
// Main thread.

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Path.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace gfx {
class Context;
}

// A stroke: it starts at a point, follows the finger and draws itself.
class InkpadTool {
public:
    virtual ~InkpadTool() = default;
    virtual void setInitialPoint(gfx::Point point) = 0;
    virtual void moveFromPoint(gfx::Point from, gfx::Point to) = 0;
    virtual void draw(gfx::Context& context) const = 0;
    gfx::Color lineColor = gfx::Color::blackColor();
    double lineAlpha = 1;
    double lineWidth = 10;
};

// A freehand stroke with rounded caps, smoothed through the midpoints of the finger's positions.
class InkpadPenTool : public InkpadTool {
public:
    void setInitialPoint(gfx::Point point) override;
    void moveFromPoint(gfx::Point from, gfx::Point to) override;
    void draw(gfx::Context& context) const override;

private:
    gfx::Path path_;
};

// A shape from where the finger went down to where it is now. Nothing makes these yet; the view draws pens.
class InkpadShapeTool : public InkpadTool {
public:
    void setInitialPoint(gfx::Point point) override { firstPoint = point; }
    void moveFromPoint(gfx::Point, gfx::Point to) override { lastPoint = to; }
    gfx::Point firstPoint;
    gfx::Point lastPoint;

protected:
    // The rectangle from the first point to the last, as the finger drew it.
    gfx::Rect shapeRect() const;
};

// A straight line with rounded caps.
class InkpadLineTool : public InkpadShapeTool {
public:
    void draw(gfx::Context& context) const override;
};

class InkpadRectangleTool : public InkpadShapeTool {
public:
    void draw(gfx::Context& context) const override;
    // Filled with the line colour, else outlined.
    bool fill = false;
};

class InkpadEllipseTool : public InkpadShapeTool {
public:
    void draw(gfx::Context& context) const override;
    bool fill = false;
};

class InkpadView : public ui::View {
public:
    static std::shared_ptr<InkpadView> create(const gfx::Rect& frame);
    explicit InkpadView(const gfx::Rect& frame);
    ~InkpadView() override;

    const gfx::Color& lineColor() const { return lineColor_; }
    void setLineColor(const gfx::Color& color) { lineColor_ = color; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    double lineAlpha() const { return lineAlpha_; }
    void setLineAlpha(double alpha) { lineAlpha_ = alpha; }

    // The finger draws only between these two.
    void startDrawing();
    void stopDrawing();
    bool isDrawing() const { return drawing_; }

    void setBgImage(gfx::ImagePtr image) { bgImage_ = std::move(image); }
    // The picture becomes the background alone, scaled to the view.
    void confirmBgImage();
    void undoLatestStep();
    void redoLatestStep();
    bool canUndo() const { return !pathArray_.empty(); }
    bool canRedo() const { return !bufferArray_.empty(); }
    void clear();
    // Stamps `view`'s rendering at `rect`'s origin (this view's coordinates).
    void addText(const ui::View& view, const gfx::Rect& rect);
    static gfx::ImagePtr convertViewToImage(const ui::View& view);
    const gfx::ImagePtr& image() const { return image_; }
    size_t strokeCount() const { return pathArray_.size(); }

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    // The pan's events: began, changed, ended (or cancelled, which drops the stroke).
    void onPanSwitchPoint(ui::GestureRecognizer& recognizer);

private:
    std::shared_ptr<InkpadTool> toolWithCurrentSettings() const;
    void updateCacheImage(bool redraw);

    gfx::Color lineColor_ = gfx::Color::blackColor();
    double lineWidth_ = 10;
    double lineAlpha_ = 1;
    gfx::ImagePtr image_;
    gfx::ImagePtr bgImage_;
    std::vector<std::shared_ptr<InkpadTool>> pathArray_;
    std::vector<std::shared_ptr<InkpadTool>> bufferArray_;
    std::shared_ptr<InkpadTool> currentTool_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    gfx::Point lastPoint_;
    bool drawing_ = false;
};
