/*
 * Draws each line at the rectangle's origin plus its own.
 */
#include "platform/gfx/TextFrame.h"

namespace gfx {

void TextFrame::draw(Context& context) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        lines_[i].draw(context, rect_.origin + origins_[i]);
}

} // namespace gfx
