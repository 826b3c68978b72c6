#pragma once
// The functions of the time-stretch module. The system's SoundTouch is C++ and binds its symbols as it loads, so
// it lives in a module of its own (kelvor-touch) that the voice effect engine opens when it is first made: a run
// that makes none never loads it. Plain C, to be looked up by name.

extern "C" {

struct KelvorTouch;

// A processor with the library's defaults; nothing when it cannot be made.
KelvorTouch* kelvor_touch_new();
void kelvor_touch_delete(KelvorTouch* touch);
// One of the library's SETTING_... values: whether it took it.
bool kelvor_touch_set_setting(KelvorTouch* touch, int setting, int value);
void kelvor_touch_set_sample_rate(KelvorTouch* touch, unsigned rate);
void kelvor_touch_set_channels(KelvorTouch* touch, unsigned channels);
}
