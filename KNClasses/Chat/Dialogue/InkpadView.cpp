/*
 * Draws freehand strokes over a background and keeps the result flattened in image_. During a pan
 * a pen tool is made with the current settings, grows with the finger and is merged into image_ at
 * the end. drawRect shows image_ with the stroke in progress on top, so finished strokes are not
 * drawn one by one. pathArray_ keeps the strokes in order and bufferArray_ the undone ones; undo
 * and redo move a stroke between them and rebuild image_.
 */
#include "KNClasses/Chat/Dialogue/InkpadView.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Snapshot.h"

void InkpadPenTool::setInitialPoint(gfx::Point point) {
    path_.moveTo(point);
}

// The previous position is the control point and the midpoint is the end, so corners round off.
// For positions (0,0), (10,0), (10,10) the first curve ends at (5,0) and the second bends around
// (10,0) to end at (10,5).
void InkpadPenTool::moveFromPoint(gfx::Point from, gfx::Point to) {
    path_.quadCurveTo(from, {(from.x + to.x) / 2, (from.y + to.y) / 2});
}

void InkpadPenTool::draw(gfx::Context& context) const {
    gfx::Context::StateGuard guard(context);
    context.setStrokeColor(lineColor);
    context.setLineWidth(lineWidth);
    context.setLineCap(gfx::LineCap::Round);
    context.setAlpha(lineAlpha);
    context.setBlendMode(gfx::BlendMode::Normal);
    context.addPath(path_);
    context.strokePath();
}

// Width and height are negative when the finger moves left or up: from (50,50) to (20,30) they are
// -30 and -20.
gfx::Rect InkpadShapeTool::shapeRect() const {
    return {firstPoint.x, firstPoint.y, lastPoint.x - firstPoint.x, lastPoint.y - firstPoint.y};
}

void InkpadLineTool::draw(gfx::Context& context) const {
    gfx::Context::StateGuard guard(context);
    context.setAlpha(lineAlpha);
    context.setStrokeColor(lineColor);
    context.setLineWidth(lineWidth);
    context.setLineCap(gfx::LineCap::Round);
    context.beginPath();
    context.moveTo(firstPoint);
    context.lineTo(lastPoint);
    context.strokePath();
}

void InkpadRectangleTool::draw(gfx::Context& context) const {
    gfx::Context::StateGuard guard(context);
    context.setAlpha(lineAlpha);
    if (fill) {
        context.setFillColor(lineColor);
        context.fillRect(shapeRect());
    } else {
        context.setStrokeColor(lineColor);
        context.strokeRect(shapeRect(), lineWidth);
    }
}

void InkpadEllipseTool::draw(gfx::Context& context) const {
    gfx::Context::StateGuard guard(context);
    context.setAlpha(lineAlpha);
    if (fill) {
        context.setFillColor(lineColor);
        context.fillEllipseInRect(shapeRect());
    } else {
        context.setStrokeColor(lineColor);
        context.setLineWidth(lineWidth);
        context.strokeEllipseInRect(shapeRect());
    }
}

std::shared_ptr<InkpadView> InkpadView::create(const gfx::Rect& frame) {
    return std::make_shared<InkpadView>(frame);
}

InkpadView::InkpadView(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clearColor());
    // The callback holds a plain this, as a shared pointer would form a cycle through panGesture_.
    // The recognizer does nothing until startDrawing attaches it.
    panGesture_ = ui::PanGestureRecognizer::create([this](ui::PanGestureRecognizer& pan) { onPanSwitchPoint(pan); });
}

InkpadView::~InkpadView() {
    stopDrawing();
}

void InkpadView::startDrawing() {
    if (!drawing_) {
        addGestureRecognizer(panGesture_);
        drawing_ = true;
    }
}

void InkpadView::stopDrawing() {
    if (drawing_) {
        removeGestureRecognizer(panGesture_);
        drawing_ = false;
    }
}

std::shared_ptr<InkpadTool> InkpadView::toolWithCurrentSettings() const {
    return std::make_shared<InkpadPenTool>();
}

void InkpadView::onPanSwitchPoint(ui::GestureRecognizer& recognizer) {
    const gfx::Point point = recognizer.locationInView(this);
    switch (recognizer.state()) {
    case ui::GestureRecognizerState::Began:
        currentTool_ = toolWithCurrentSettings();
        currentTool_->lineWidth = lineWidth_;
        currentTool_->lineColor = lineColor_;
        currentTool_->lineAlpha = lineAlpha_;
        // Listed from the start, so canUndo and strokeCount already count a stroke that is still
        // being drawn.
        pathArray_.push_back(currentTool_);
        currentTool_->setInitialPoint(point);
        break;
    case ui::GestureRecognizerState::Changed:
        // clear() can drop the stroke in the middle of a pan; the remaining events then add
        // nothing.
        if (currentTool_) {
            currentTool_->moveFromPoint(lastPoint_, point);
            setNeedsDisplay();
        }
        break;
    case ui::GestureRecognizerState::Ended:
        if (currentTool_) {
            // Merged while currentTool_ is still set, since updateCacheImage draws that tool. A
            // finished stroke also ends the chance to redo earlier ones.
            updateCacheImage(false);
            currentTool_.reset();
            bufferArray_.clear();
        }
        break;
    case ui::GestureRecognizerState::Cancelled:
        // A stroke the system took away is not the member's: it goes.
        if (currentTool_) {
            // The stroke was never merged into image_, so unlisting it and repainting is enough.
            // The redo list stays.
            std::erase(pathArray_, currentTool_);
            currentTool_.reset();
            setNeedsDisplay();
        }
        break;
    default:
        break;
    }
    lastPoint_ = point;
}

// With redraw, the picture is rebuilt from the background and the listed strokes, because a stroke
// cannot be lifted out of a flattened image. Without it, just the current stroke is added to the
// existing image.
void InkpadView::updateCacheImage(bool redraw) {
    const auto context = gfx::Context::createImage(bounds().size, false, gfx::Screen::scale());
    if (redraw) {
        image_.reset();
        if (bgImage_) {
            context->drawImage(*bgImage_, bounds());
        }
        for (const auto& stroke : pathArray_) {
            stroke->draw(*context);
        }
    } else {
        if (image_) {
            context->drawImage(*image_, gfx::Point{0, 0});
        }
        if (currentTool_) {
            currentTool_->draw(*context);
        }
    }
    image_ = context->image();
    setNeedsDisplay();
}

void InkpadView::confirmBgImage() {
    const auto context = gfx::Context::createImage(bounds().size, false, gfx::Screen::scale());
    if (bgImage_) {
        context->drawImage(*bgImage_, bounds());
    }
    image_ = context->image();
    setNeedsDisplay();
}

void InkpadView::undoLatestStep() {
    if (pathArray_.empty()) {
        return;
    }
    // After strokes A, B and C, two undos leave A listed and C, B in the buffer. Redo takes from
    // the back, so B returns before C.
    bufferArray_.push_back(pathArray_.back());
    pathArray_.pop_back();
    updateCacheImage(true);
}

void InkpadView::redoLatestStep() {
    if (bufferArray_.empty()) {
        return;
    }
    pathArray_.push_back(bufferArray_.back());
    bufferArray_.pop_back();
    updateCacheImage(true);
}

// bgImage_ is kept, so the rebuilt picture is the background alone, or empty when there is none.
void InkpadView::clear() {
    pathArray_.clear();
    bufferArray_.clear();
    currentTool_.reset();
    updateCacheImage(true);
}

gfx::ImagePtr InkpadView::convertViewToImage(const ui::View& view) {
    return ui::Snapshot::view(view, gfx::Screen::scale());
}

// Of rect just the origin counts; the stamp keeps its own size. It goes straight into image_ and
// is not listed as a stroke, so strokeCount and canUndo do not change.
void InkpadView::addText(const ui::View& view, const gfx::Rect& rect) {
    const auto stamp = convertViewToImage(view);
    const auto context = gfx::Context::createImage(bounds().size, false, gfx::Screen::scale());
    if (image_) {
        context->drawImage(*image_, gfx::Point{0, 0});
    }
    if (stamp) {
        context->drawImage(*stamp, rect.origin);
    }
    image_ = context->image();
    setNeedsDisplay();
}

void InkpadView::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    if (image_) {
        context.drawImage(*image_, bounds());
    }
    if (currentTool_) {
        currentTool_->draw(context);
    }
}
