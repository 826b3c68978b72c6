#pragma once
// What the photo picker shares with every screen that shows or takes its photos: the keys of the media
// information it hands over, and the measures of the photo grid, which follow the orientation of the last
// picker whose view loaded.
//
// Main thread only.

#include "platform/gfx/Geometry.h"

#include <string_view>

// The keys of the media information handed to the picker's delegate.
inline constexpr std::string_view kKNImagePickerControllerALAssets = "KNImagePickerControllerALAssets";
inline constexpr std::string_view kKNImagePickerControllerUIImageUrls = "KNImagePickerControllerUIImageUrls";
inline constexpr std::string_view kKNImagePickerControllerFilterEffectDic = "KNImagePickerControllerFilterEffectDic";
inline constexpr std::string_view kKNImagePickerControllerIsUsedChickenWaterMark =
    "KNImagePickerControllerIsUsedChickenWaterMark";
inline constexpr std::string_view kKNImagePickerControllerChickenShortWords =
    "KNImagePickerControllerChickenShortWords";
inline constexpr std::string_view kKNImagePickerControllerAdWatermarkItems = "adWatermarkItems";
inline constexpr std::string_view kKNImagePickerControllerImageClipped = "imageClipped";
inline constexpr std::string_view kKNImagePickerControllerUIImageFromCamera =
    "KNImagePickerControllerUIImageFromCamera";

struct KNImagePickerConstants {
    static constexpr unsigned maxNumberOfAssetsPick() { return 9; }
    static constexpr gfx::Size itemSize() { return {75, 75}; }
    // Four in portrait, six otherwise (also before any picker's view has loaded).
    static int numberOfItemsPerRow();
    // Both coordinates are the gap between items: the screen's width (its height in landscape) less the row's
    // items, shared out over the gaps.
    static gfx::Point itemTopLeftPoint();
    static gfx::Rect itemRect();
    static constexpr gfx::Point checkmarkBottomRightPoint() { return {42.5, 42.5}; }
    static constexpr gfx::Size checkmarkSize() { return {28, 28}; }
    static gfx::Rect checkmarkRect() { return {checkmarkBottomRightPoint(), checkmarkSize()}; }
    // In the item's own coordinates.
    static gfx::Rect checkmarkFrameUsingItemFrame(const gfx::Rect& itemFrame);
    // The orientation of the last picker whose view loaded; 0 before.
    static int currentInterfaceOrientation();
    static void setCurrentInterfaceOrientation(int orientation);
};
