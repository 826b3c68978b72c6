/*
 * Fills the grid metrics for the kinds of emoticon page and works out how many columns and rows of
 * them fit a given page size. The makers differ only in the numbers they pass to one helper, and
 * both counts share one formula.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionLayoutData.h"

#include <algorithm>
#include <cmath>

namespace {

// Buttons and pictures get the same step, so their offset from each other is the same in every
// cell.
KNEmotionLayoutData grid(int32_t count, int32_t perRow, gfx::Point button, gfx::Point picture, gfx::Point step,
                         double pictureSide, double buttonSide) {
    KNEmotionLayoutData data;
    data.emotionCount = count;
    data.oneRowCount = perRow;
    data.buttonOriginalX = static_cast<int32_t>(button.x);
    data.buttonOriginalY = static_cast<int32_t>(button.y);
    data.emotionOriginalX = static_cast<int32_t>(picture.x);
    data.emotionOriginalY = static_cast<int32_t>(picture.y);
    data.buttonXvalueIncrement = data.emotionXvalueIncrement = static_cast<int32_t>(step.x);
    data.buttonYvalueIncrement = data.emotionYvalueIncrement = static_cast<int32_t>(step.y);
    data.emotionSize = {pictureSide, pictureSide};
    data.buttonSize = {buttonSide, buttonSide};
    return data;
}

// How many places fit: a step of 0 would divide by zero, and such metrics still give one place.
int32_t places(double lead, double extent, double origin, double size, int32_t step) {
    if (step <= 0) {
        return 1;
    }
    // One step is added in front because the first place needs none. Default columns on 320
    // points: (51 + 320 - 18 - 25) / 51 = 6.4, so 6.
    return std::max<int32_t>(1, static_cast<int32_t>(std::floor((lead + extent - origin - size) / step)));
}

} // namespace

KNEmotionLayoutData KNEmotionLayoutData::defaultLayoutData(int32_t count) {
    return grid(count, 6, {16, 12}, {18, 13}, {51, 45}, 25, 27);
}

KNEmotionLayoutData KNEmotionLayoutData::chatDefaultLayoutData(int32_t count) {
    return grid(count, 6, {16, 12}, {18, 13}, {51, 40}, 25, 27);
}

// The 48 point button leaves 4 points around the 40 point picture on each side.
KNEmotionLayoutData KNEmotionLayoutData::buildBigEmotionLayoutData(int32_t count) {
    return grid(count, 4, {16, 23}, {20, 27}, {80, 78}, 40, 48);
}

KNEmotionLayoutData KNEmotionLayoutData::buildBigEmotionStaticLayoutData(int32_t count) {
    return grid(count, 4, {8, 10}, {8, 10}, {80, 78}, 60, 60);
}

int32_t KNEmotionLayoutData::columns(double pageWidth) const {
    return places(emotionXvalueIncrement, pageWidth, emotionOriginalX, emotionSize.width, emotionXvalueIncrement);
}

// Default rows on 188 points: (45 + 188 - 13 - 27) / 45 = 4.3, so 4.
int32_t KNEmotionLayoutData::rows(double pageHeight) const {
    return places(buttonYvalueIncrement, pageHeight, emotionOriginalY, buttonSize.height, emotionYvalueIncrement);
}
