#pragma once
// A member's head picture (avatar) in feeds, homes and lists. It never loads the head URL as given: it asks the
// image server for a 150 x 150 copy by rewriting the URL's last path component, and a picture that still
// arrives non-square is cut to a square before it shows (the top square of a tall one, the middle square of a
// wide one).
//
// Loading goes through the image cache's view binding, so the placeholder, cancelling on reuse and the blocks
// behave as for any image view. The size argument of the loaders is kept for the callers' sake and not used.
//
// Make heads with create(): the crop is tied to the view when it is made, so any load of it, also one through
// UIImageViewWebCache directly, shows squares.
//
// Main thread only.

#include "core/Picwell/PicwellManager.h"

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

#include <memory>
#include <string>
#include <string_view>

class KNUserHead : public ui::ImageView {
public:
    static std::shared_ptr<KNUserHead> create(const gfx::Rect& frame = {});
    explicit KNUserHead(const gfx::Rect& frame = {});

    // The URL of the 150 x 150 copy: every occurrence of the last path component L (the text after the last
    // "/", or the whole text without one) replaced by "p/m3w150h150q85lt_" followed by L.
    static std::string getHeadUrl(std::string_view url);
    // The top square of a tall picture, the middle square of a wide one, as a picture of scale 1; a square or
    // missing picture is returned as it is.
    static gfx::ImagePtr squareImage(const gfx::ImagePtr& image);

    void setImageWithResetURL(std::string_view url, gfx::Size resetSize, gfx::ImagePtr placeholder,
                              PicwellManager::SuccessBlock success, PicwellManager::FailureBlock failure);
    void setImageWithResetURL(std::string_view url, gfx::Size resetSize, gfx::ImagePtr placeholder);
    // The news feed's names for the same loads.
    void setNewsFeedHeadImageWithResetURL(std::string_view url, gfx::Size resetSize, gfx::ImagePtr placeholder,
                                          PicwellManager::SuccessBlock success, PicwellManager::FailureBlock failure);
    void setNewsFeedHeadImageWithResetURL(std::string_view url, gfx::Size resetSize, gfx::ImagePtr placeholder);
};

using KNUserHeadPtr = std::shared_ptr<KNUserHead>;
