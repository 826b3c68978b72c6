#pragma once
// Any image view as a picture of a URL: the placeholder at once (none clears the picture), then partial and
// final pictures as they come, each marking the view for layout. A new request of the view, and
// cancelCurrentImageLoad(), drop its earlier ones, so a reused cell never shows an old URL's picture. On
// failure the placeholder stays; only a failure block hears of it.
//
// Main thread.

#include "core/Picwell/PicwellManager.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <memory>
#include <string_view>

struct UIImageViewWebCache {
    using ImageViewPtr = std::shared_ptr<ui::ImageView>;

    static void setImageWithURL(const ImageViewPtr& view, std::string_view url);
    static void setImageWithURL(const ImageViewPtr& view, std::string_view url, gfx::ImagePtr placeholder);
    static void setImageWithURL(const ImageViewPtr& view, std::string_view url, gfx::ImagePtr placeholder,
                                PicwellOptions options);
    static void setImageWithURL(const ImageViewPtr& view, std::string_view url, PicwellManager::SuccessBlock success,
                                PicwellManager::FailureBlock failure);
    static void setImageWithURL(const ImageViewPtr& view, std::string_view url, gfx::ImagePtr placeholder,
                                PicwellManager::SuccessBlock success, PicwellManager::FailureBlock failure);
    static void setImageWithURL(const ImageViewPtr& view, std::string_view url, gfx::ImagePtr placeholder,
                                PicwellOptions options, PicwellManager::SuccessBlock success,
                                PicwellManager::FailureBlock failure);
    static void cancelCurrentImageLoad(const ui::ImageView& view);
    // A card whose record has no picture any more: the held view's load cancelled, the view off its superview
    // and the holder empty. Nothing when the holder is empty.
    static void dropImageView(ImageViewPtr& view);
    // A tap on the view runs the action (a tap recogniser added to it). Touches stay off until the caller
    // turns user interaction on.
    static void addTargetForTouch(const ImageViewPtr& view, std::function<void(ui::TapGestureRecognizer&)> action);
};
