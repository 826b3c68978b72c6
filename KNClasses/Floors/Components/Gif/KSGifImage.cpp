#include "KNClasses/Floors/Components/Gif/KSGifImage.h"

#include <cstdio>

std::string KSGifFrame::description() const {
    char text[96];
    std::snprintf(text, sizeof text, "<KSGifFrame: %p>,delayTime:%f", static_cast<const void*>(this),
                  double(delayTime_));
    return text;
}
