#pragma once
// The common half of the elements that are one picture in a square (emoticon, icon): geometry from the
// frame, and the re-placement for another width: at the parameters' origin when the picture fits behind it,
// else at x = 0 of the next line (one line height of the parameters' font and the line space below).

#include "KNClasses/Floors/RichText/KNNElementBase.h"

class KNNFrameElement : public KNNElementBase {
public:
    const gfx::Rect& frame() const { return frame_; }
    void setFrame(const gfx::Rect& frame) { frame_ = frame; }

    void layoutWithParams(KNNLayoutParams& params) override;

    void move(gfx::Point offset) override;
    void moveTo(gfx::Point point) override { frame_.origin = point; }
    void lastLineMove(gfx::Point offset) override { move(offset); }

    gfx::Rect lastElementFrame() const override { return frame_; }
    gfx::Point origin() const override { return frame_.origin; }
    double top() const override { return frame_.y(); }
    double bottom() const override { return frame_.y() + frame_.height(); }
    double left() const override { return frame_.x(); }
    double right() const override { return frame_.x() + frame_.width(); }
    double width() const override { return frame_.width(); }
    double height() const override { return frame_.height(); }
    gfx::Point lastLineTopRight() const override { return {right(), frame_.y()}; }
    bool isPointInElement(gfx::Point point) const override;

protected:
    KNNFrameElement(const gfx::Rect& frame, int32_t type) : KNNElementBase(type), frame_(frame) {}

private:
    gfx::Rect frame_;
};
