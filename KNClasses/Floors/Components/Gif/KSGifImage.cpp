/*
 * Adds frames to the list that players read on the main thread, and formats a frame as text for
 * diagnostics.
 */
#include "KNClasses/Floors/Components/Gif/KSGifImage.h"

#include "platform/base/MainThread.h"

#include <cstdio>

void KSGifImage::addFrame(KSGifFramePtr frame) {
    base::assertMainThread();
    frames_.push_back(std::move(frame));
}

std::string KSGifFrame::description() const {
    char text[96];
    std::snprintf(text, sizeof text, "<KSGifFrame: %p>,delayTime:%f", static_cast<const void*>(this),
                  double(delayTime_));
    return text;
}
