/*
 * Puts a SoundTouch processor behind an opaque handle and plain C functions. A handle comes from
 * kelvor_touch_new, must be non-null for the setters, which do not check it, and ends with
 * kelvor_touch_delete.
 */
#include "KNClasses/Floors/Audio/touch/TouchModule.h"

#include <soundtouch/SoundTouch.h>

#include <new>

struct KelvorTouch {
    soundtouch::SoundTouch processor;
};

extern "C" KelvorTouch* kelvor_touch_new() {
    return new (std::nothrow) KelvorTouch;
}

extern "C" void kelvor_touch_delete(KelvorTouch* touch) {
    delete touch;
}

extern "C" bool kelvor_touch_set_setting(KelvorTouch* touch, int setting, int value) {
    return touch->processor.setSetting(setting, value);
}

extern "C" void kelvor_touch_set_sample_rate(KelvorTouch* touch, unsigned rate) {
    touch->processor.setSampleRate(rate);
}

extern "C" void kelvor_touch_set_channels(KelvorTouch* touch, unsigned channels) {
    // The library throws for a count it cannot take; the engine's is fixed at one.
    try {
        // A refused count is dropped silently, so no exception crosses the C boundary.
        touch->processor.setChannels(channels);
    } catch (...) {
    }
}
