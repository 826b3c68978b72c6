#pragma once
// The photo effects computed on the CPU: the own skin smoothing and whitening (a whitened copy and an
// edge-preserving smoothed copy blended, then the lightness sharpened), scaling a photo upright, the entry
// points of the five tone looks, and the memory figures the editor asks before a large effect.
//
// Every call builds its own buffers and frees them before it returns, so calls may run on any thread at once.
// A photo whose buffers cannot be had gives nullptr, never a half-written picture.

#include "KNClasses/Floors/ImageEditing/KVPixelBuffer.h"

#include "platform/gfx/Image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Hue (degrees), saturation and intensity (0..1) of three channel values x, y, z.
struct KVHsi {
    double hue = 210;
    double saturation = 0;
    double intensity = 0;

    static KVHsi fromChannels(double x, double y, double z);
    // The three channels back, unclamped (a caller clamps what it stores).
    std::array<int, 3> toChannels() const;
};

class KVFilter {
public:
    static gfx::ImagePtr photoSmoothAndWhitenFilter(const gfx::ImagePtr& photo, int max);
    // An upright copy no larger than the longest side (the photo itself when it is upright and small enough).
    static gfx::ImagePtr scaleAndRotateImage(const gfx::ImagePtr& photo, int max);

    static gfx::ImagePtr photoProFilter(const gfx::ImagePtr& photo, int max);
    static gfx::ImagePtr photoAmaroFilter(const gfx::ImagePtr& photo, int max);
    static gfx::ImagePtr photoRiseFilter(const gfx::ImagePtr& photo, int max);
    static gfx::ImagePtr photoFoodFilter(const gfx::ImagePtr& photo, int max);
    static gfx::ImagePtr photoVicissFilter(const gfx::ImagePtr& photo, int max);

    static uint64_t getFreeMemory();
    static uint64_t getUsedMemory();

    // The steps of the smoothing, on bytes R, G, B of one pixel or on a whole buffer.
    static void whitenPixel(uint8_t* rgb);
    static void brightenPixel(uint8_t* rgb);
    // The screen blend of each channel with itself scaled by strength × the pixel's brightness.
    static void selfScreen(uint8_t* rgb, double strength);
    // Saturation × 1.5 in HSI, read and written as (blue, green, red).
    static void boostSaturation(uint8_t* rgb);
    static void bilateralFilter(KVPixelBuffer& buffer, double spatialScale, double rangeScale);
    static void sharpenLightness(KVPixelBuffer& buffer);
};
