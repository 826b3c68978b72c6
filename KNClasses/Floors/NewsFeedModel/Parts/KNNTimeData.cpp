/*
 * Turns stored milliseconds into feed wording and a measured text frame; both setters end in
 * relayout, which rebuilds the two together.
 */
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeData.h"

#include "KLBaseLibs/Categories/NSDateExt.h"
#include "core/Skin/KCResManager.h"
#include "platform/gfx/TextMeasure.h"

void KNNTimeData::setTime(int64_t milliseconds) {
    timeNum_ = milliseconds;
    relayout();
}

void KNNTimeData::parserTime(const base::Value& dictionary) {
    // A missing or non-numeric time counts as 0.
    setTime(dictionary["time"].asInt64().value_or(0));
}

void KNNTimeData::relayout() {
    // Whole seconds: the sub-second part is dropped before the date is made.
    const base::Date date(static_cast<double>(timeNum_ / 1000));
    time_ = NSDateExt::stringForTimeRelativeForFeed(date).value_or("");
    const auto font = KCResManager::sharedInstance()->fontForKey(kFontKey);
    const gfx::Size size = font ? gfx::TextMeasure::sizeOfLine(time_, *font) : gfx::Size{};
    // The text starts right of the icon: width 12 plus gap 3 gives x = 15.
    timeFrame_ = {iconFrame_.width() + kGap, 0, size.width, size.height};
}
