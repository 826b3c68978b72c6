/*
 * Binds image views to the image manager: the shorter setters forward to the longest one, which
 * cancels the view's earlier requests, sets the placeholder and starts the download. Pictures
 * return through the view's asker to showOnImageView(). The same asker is what
 * cancelCurrentImageLoad() looks up, so a cancel reaches whatever the view last asked for.
 */
#include "core/Picwell/UIImageViewWebCache.h"

#include "core/Picwell/PicwellViewAsker.h"

namespace {

// The cast holds because this function is passed to forView() with an image view. The user object
// is ignored, as an image view has one place for a picture.
void showOnImageView(ui::View& view, const gfx::ImagePtr& image, const base::Value&) {
    static_cast<ui::ImageView&>(view).setImage(image);
    view.setNeedsLayout();
}

} // namespace

void UIImageViewWebCache::setImageWithURL(const ImageViewPtr& view, std::string_view url) {
    setImageWithURL(view, url, nullptr, 0, nullptr, nullptr);
}

void UIImageViewWebCache::setImageWithURL(const ImageViewPtr& view, std::string_view url, gfx::ImagePtr placeholder) {
    setImageWithURL(view, url, std::move(placeholder), 0, nullptr, nullptr);
}

void UIImageViewWebCache::setImageWithURL(const ImageViewPtr& view, std::string_view url, gfx::ImagePtr placeholder,
                                          PicwellOptions options) {
    setImageWithURL(view, url, std::move(placeholder), options, nullptr, nullptr);
}

void UIImageViewWebCache::setImageWithURL(const ImageViewPtr& view, std::string_view url,
                                          PicwellManager::SuccessBlock success, PicwellManager::FailureBlock failure) {
    setImageWithURL(view, url, nullptr, 0, std::move(success), std::move(failure));
}

void UIImageViewWebCache::setImageWithURL(const ImageViewPtr& view, std::string_view url, gfx::ImagePtr placeholder,
                                          PicwellManager::SuccessBlock success, PicwellManager::FailureBlock failure) {
    setImageWithURL(view, url, std::move(placeholder), 0, std::move(success), std::move(failure));
}

// The setter where the work is done; a null view returns early and calls neither block.
void UIImageViewWebCache::setImageWithURL(const ImageViewPtr& view, std::string_view url, gfx::ImagePtr placeholder,
                                          PicwellOptions options, PicwellManager::SuccessBlock success,
                                          PicwellManager::FailureBlock failure) {
    if (!view) {
        return;
    }
    auto manager = PicwellManager::sharedManager();
    auto asker = PicwellViewAsker::forView(view, showOnImageView);
    // Has to precede downloadWithURL(): the new request uses the same asker and would be cancelled
    // with the old ones.
    manager->cancelForDelegate(asker);
    // Set even when the URL is empty, so a reused view loses its old picture although nothing is
    // downloaded.
    view->setImage(std::move(placeholder));
    if (!url.empty()) {
        manager->downloadWithURL(url, asker, options, base::Value(), std::move(success), std::move(failure));
    }
}

// A view that never made a request has no asker, and the call then does nothing.
void UIImageViewWebCache::cancelCurrentImageLoad(const ui::ImageView& view) {
    if (auto asker = PicwellViewAsker::existing(view)) {
        PicwellManager::sharedManager()->cancelForDelegate(asker);
    }
}

// Takes the holder by reference so that it can empty it. The reset comes last because the two
// steps before it still need the view; other owners of the view keep it alive.
void UIImageViewWebCache::dropImageView(ImageViewPtr& view) {
    if (!view) {
        return;
    }
    cancelCurrentImageLoad(*view);
    view->removeFromSuperview();
    view.reset();
}

// Each call adds another recogniser, so calling it again for a reused view adds a further action
// and does not replace the first.
void UIImageViewWebCache::addTargetForTouch(const ImageViewPtr& view,
                                            std::function<void(ui::TapGestureRecognizer&)> action) {
    if (view) {
        view->addGestureRecognizer(ui::TapGestureRecognizer::create(std::move(action)));
    }
}
