#pragma once
// Any button as a picture of a URL, for its image or its background image: the placeholder, then partial and
// final pictures, each set for the normal, selected and highlighted states in that order. A button has one
// line of requests: any new request, foreground or background, and cancelCurrentImageLoad() drop the earlier
// ones. On failure the placeholder stays; only a failure block hears of it.
//
// Main thread.

#include "core/Picwell/PicwellManager.h"

#include "platform/ui/Button.h"

#include <memory>
#include <string_view>

struct UIButtonWebCache {
    using ButtonPtr = std::shared_ptr<ui::Button>;
    using Success = PicwellManager::SuccessBlock;
    using Failure = PicwellManager::FailureBlock;

    static void setImageWithURL(const ButtonPtr& button, std::string_view url);
    static void setImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder);
    static void setImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder,
                                PicwellOptions options);
    static void setImageWithURL(const ButtonPtr& button, std::string_view url, Success success, Failure failure);
    static void setImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder,
                                Success success, Failure failure);
    static void setImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder,
                                PicwellOptions options, Success success, Failure failure);

    static void setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url);
    static void setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder);
    static void setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder,
                                          PicwellOptions options);
    static void setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url, Success success,
                                          Failure failure);
    static void setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder,
                                          Success success, Failure failure);
    static void setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder,
                                          PicwellOptions options, Success success, Failure failure);

    static void cancelCurrentImageLoad(const ui::Button& button);

private:
    static void request(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder,
                        PicwellOptions options, Success success, Failure failure, bool background);
};
