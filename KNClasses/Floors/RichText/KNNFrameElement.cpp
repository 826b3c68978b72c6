#include "KNClasses/Floors/RichText/KNNFrameElement.h"

void KNNFrameElement::layoutWithParams(KNNLayoutParams& params) {
    // The skin font of the key when there is one; the parameters' own font otherwise, as text elements do.
    const auto font = params.resolveFont();
    const double lineHeight = font ? font->lineHeight() : 0;
    if (params.originX + frame_.width() > params.width) {
        frame_.origin = {0, params.originY + lineHeight + params.lineSpace};
    } else {
        frame_.origin = {params.originX, params.originY};
    }
}

void KNNFrameElement::move(gfx::Point offset) {
    frame_.origin.x += offset.x;
    frame_.origin.y += offset.y;
}

bool KNNFrameElement::isPointInElement(gfx::Point point) const {
    return point.x >= frame_.x() && point.x <= right() && point.y >= frame_.y() && point.y <= bottom();
}
