#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "core/Picwell/PicwellViewAsker.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"

namespace {

// The head server sizes by this prefix of the file name; heads are always asked for at 150 x 150.
constexpr int kHeadPictureSide = 150;

void showSquare(ui::View& view, const gfx::ImagePtr& image, const base::Value&) {
    static_cast<ui::ImageView&>(view).setImage(KNUserHead::squareImage(image));
    view.setNeedsLayout();
}

} // namespace

std::shared_ptr<KNUserHead> KNUserHead::create(const gfx::Rect& frame) {
    auto head = std::make_shared<KNUserHead>(frame);
    // The view's first asker decides how its pictures are shown, for every later load of the view.
    (void)PicwellViewAsker::forView(head, showSquare);
    return head;
}

KNUserHead::KNUserHead(const gfx::Rect& frame) : ui::ImageView(frame) {}

std::string KNUserHead::getHeadUrl(std::string_view url) {
    const size_t slash = url.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
    // A URL ending in "/" names no file and stays as it is.
    return base::text::replaceAll(
        url, last,
        base::text::format("p/m3w%dh%dq85lt_%.*s", kHeadPictureSide, kHeadPictureSide, int(last.size()), last.data()));
}

gfx::ImagePtr KNUserHead::squareImage(const gfx::ImagePtr& image) {
    if (!image) {
        return image;
    }
    // Cut in pixels: the picture's own scale must not shrink the square.
    const int w = image->pixelWidth();
    const int h = image->pixelHeight();
    if (w == h) {
        return image;
    }
    const gfx::Rect square =
        h > w ? gfx::Rect{0, 0, double(w), double(w)} : gfx::Rect{double(w - h) / 2, 0, double(h), double(h)};
    auto cut = UIImageKNAdditions::getSubImage(image, square);
    return cut ? cut : image;
}

void KNUserHead::setImageWithResetURL(std::string_view url, gfx::Size, gfx::ImagePtr placeholder,
                                      PicwellManager::SuccessBlock success, PicwellManager::FailureBlock failure) {
    auto self = std::static_pointer_cast<ui::ImageView>(shared_from_this());
    (void)PicwellViewAsker::forView(self, showSquare);
    UIImageViewWebCache::setImageWithURL(self, url.empty() ? std::string() : getHeadUrl(url), std::move(placeholder),
                                         std::move(success), std::move(failure));
}

void KNUserHead::setImageWithResetURL(std::string_view url, gfx::Size resetSize, gfx::ImagePtr placeholder) {
    setImageWithResetURL(url, resetSize, std::move(placeholder), nullptr, nullptr);
}

void KNUserHead::setNewsFeedHeadImageWithResetURL(std::string_view url, gfx::Size resetSize, gfx::ImagePtr placeholder,
                                                  PicwellManager::SuccessBlock success,
                                                  PicwellManager::FailureBlock failure) {
    setImageWithResetURL(url, resetSize, std::move(placeholder), std::move(success), std::move(failure));
}

void KNUserHead::setNewsFeedHeadImageWithResetURL(std::string_view url, gfx::Size resetSize,
                                                  gfx::ImagePtr placeholder) {
    setImageWithResetURL(url, resetSize, std::move(placeholder));
}
