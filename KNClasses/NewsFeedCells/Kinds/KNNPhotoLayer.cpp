/*
 * Turns picture addresses into placed photo views and fills them from the cache or the network.
 * Both reset methods settle the grid, then call draw, which builds the views, covers, GIF marks
 * and count label from the stored fields. photoLazyLoad and draw may come in either order, because
 * loadWanted_ remembers a load asked for too early. The grid, the views and the loaded flags share
 * one index, and clearOldData empties them together. Touches arrive from the cover on each photo
 * and leave through the click delegate.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

#include "KNClasses/Floors/Settings/KNNImageDownloadFailLog.h"
#include "KNClasses/Floors/Shell/Screens/UIViewMarkBorderWithRandomColor.h"

#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Log.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/TransitionAnimation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::string_view kPhotoPlaceholderColorKey = "_imageViewDefaultBgColor";
constexpr std::string_view kPhotoLoadedColorKey = "_newsFeedPhotoLoadBackgroud";
constexpr std::string_view kNumberStyleKey = "_newsFeedUploadPhotoNumber";

void KNNPhotoLayerSkinBackground(ui::View& view, std::string_view key) {
    view.setBackgroundColor(KCResManager::sharedInstance()->colorForKey(key));
}

// Aspect fill lets a picture that is not the shape of its view run past the edges, hence the
// clipping.
void KNNPhotoLayerShowPicture(ui::ImageView& view, const gfx::ImagePtr& image) {
    view.setImage(image);
    view.setContentMode(ui::ContentMode::ScaleAspectFill);
    view.setClipsToBounds(true);
    KNNPhotoLayerSkinBackground(view, kPhotoLoadedColorKey);
}

} // namespace

// draw calls self(), which works only while a shared pointer owns the layer.
std::shared_ptr<KNNPhotoLayer> KNNPhotoLayer::create() {
    auto layer = std::make_shared<KNNPhotoLayer>();
    layer->setUserInteractionEnabled(true);
    layer->setBackgroundColor(gfx::Color::clearColor());
    return layer;
}

// One, two or four photos get 120-point squares, other counts 72-point ones in three columns. Rows
// round up and the last has no gap below it: 5 photos make (5 + 2) / 3 = 2 rows and 2 * 75 - 3 =
// 147 points; 4 photos make 2 * 123 - 3 = 243.
KNNPhotoLayer::Grid KNNPhotoLayer::gridForPhotoCount(size_t count) {
    Grid grid;
    if (count == 0) {
        return grid;
    }
    grid.count = std::min(count, kMaxPhotos);
    if (grid.count <= 2 || grid.count == 4) {
        grid.photoWidth = grid.photoHeight = 120;
        grid.columns = grid.count == 1 ? 1 : 2;
    } else {
        grid.photoWidth = grid.photoHeight = 72;
        grid.columns = 3;
    }
    grid.rows = (grid.count + grid.columns - 1) / grid.columns;
    grid.height = grid.rows * (grid.photoHeight + kGap) - kGap;
    return grid;
}

// From a side ratio of 2 on the size is fixed, so 1000 x 400 gives 150 x 45. Below that the longer
// side is 150 and the other follows: 600 x 400 gives 400 * 150 / 600 = 100 high. A zero or
// negative side gives a 120 square.
gfx::Size KNNPhotoLayer::getLargePhotoLayerHeightWith(double width, double height) {
    if (width <= 0 || height <= 0) {
        return {120, 120};
    }
    const double longer = std::max(width, height);
    const double shorter = std::min(width, height);
    if (longer >= 2 * shorter) {
        return width > height ? gfx::Size{150, 45} : gfx::Size{45, 150};
    }
    if (width > height) {
        return {150, std::trunc(height * 150 / width)};
    }
    if (width < height) {
        return {std::trunc(width * 150 / height), 150};
    }
    return {150, 150};
}

void KNNPhotoLayer::resetWithPhotoURLS(const std::vector<std::string>& urls, const std::string& uploadCount,
                                       double startX, double startY,
                                       const std::shared_ptr<KNNPhotoLayerClickDelegate>& delegate) {
    // An empty list changes nothing: the former photos and height stay, so a caller without photos
    // has to call clearOldData itself.
    if (urls.empty()) {
        return;
    }
    photoUrls_ = urls;
    uploadCount_ = uploadCount;
    grid_ = gridForPhotoCount(urls.size());
    const double width = grid_.columns * (grid_.photoWidth + kGap) - kGap;
    setFrame({startX, startY, width, grid_.height});
    delegate_ = delegate;
    clearOldData();
    // clearOldData has just emptied the grid; without computing it again draw would place no
    // photo.
    grid_ = gridForPhotoCount(urls.size());
    draw();
}

void KNNPhotoLayer::resetWithLargeUrls(const std::vector<std::string>& urls, double startX, double startY,
                                       gfx::Size imageSize,
                                       const std::shared_ptr<KNNPhotoLayerClickDelegate>& delegate) {
    if (urls.empty()) {
        return;
    }
    // Clearing comes before the new grid is stored, because cancelling loads walks the old grid
    // and the old views.
    clearOldData();
    photoUrls_ = {urls.front()};
    uploadCount_.clear();
    delegate_ = delegate;
    const gfx::Size size = getLargePhotoLayerHeightWith(imageSize.width, imageSize.height);
    grid_ = Grid{1, size.width, size.height, 1, 1, size.height};
    setFrame({startX, startY, size.width, size.height});
    draw();
}

// loadWanted_ is left alone, so a load asked for before a refill still starts at the end of draw.
// isGif_ stays too, since the flags are handed over before the reset that clears here.
void KNNPhotoLayer::clearOldData() {
    cancelRunningLoads();
    ++generation_;
    removeAllSubviews();
    photoViews_.clear();
    loaded_.clear();
    grid_ = {};
}

ui::ImageViewPtr KNNPhotoLayer::imageViewAtIndex(size_t index) const {
    return index < photoViews_.size() && index < grid_.count ? photoViews_[index] : nullptr;
}

void KNNPhotoLayer::draw() {
    auto manager = KCResManager::sharedInstance();
    auto cache = PWImageCache::sharedImageCache();
    loaded_.assign(kMaxPhotos, false);
    const bool single = grid_.count <= 1;
    for (size_t m = 0; m < grid_.count; ++m) {
        const size_t row = m / grid_.columns;
        const size_t column = m % grid_.columns;
        const gfx::Rect frame(column * (grid_.photoWidth + kGap), row * (grid_.photoHeight + kGap), grid_.photoWidth,
                              grid_.photoHeight);
        // The views were emptied before draw, so each new one lands at index m, which its tag
        // repeats for the click delegate.
        if (m >= photoViews_.size()) {
            auto view = ui::ImageView::create(frame);
            view->setContentMode(ui::ContentMode::Center);
            view->setUserInteractionEnabled(true);
            view->setTag(static_cast<int>(m));
            photoViews_.push_back(view);
        }
        const ui::ImageViewPtr& view = photoViews_[m];
        view->setFrame(frame);
        KNNPhotoLayerSkinBackground(*view, kPhotoPlaceholderColorKey);
        // The address is the cache key. A hit shows without a fade and is marked so that
        // photoLazyLoad skips it.
        const gfx::ImagePtr cached = cache && m < photoUrls_.size() ? cache->imageFromKey(photoUrls_[m]) : nullptr;
        if (cached) {
            KNNPhotoLayerShowPicture(*view, cached);
            loaded_[m] = true;
        } else {
            view->setImage(nullptr);
            view->setContentMode(ui::ContentMode::Center);
        }
        // The cover lies over the whole photo and takes its touches; touchEndWithHeaderView finds
        // the photo again through the cover's superview.
        auto cover = std::dynamic_pointer_cast<KNCatalogHeaderView>(view->viewWithTag(kCoverTag));
        if (!cover) {
            cover = KNView::make<KNCatalogHeaderView>(gfx::Rect{});
            cover->setTag(kCoverTag);
            cover->setBackgroundColor(gfx::Color::clearColor());
            cover->setUserInteractionEnabled(true);
            view->addSubview(cover);
        }
        cover->setFrame({0, 0, frame.width(), frame.height()});
        cover->setHeadDelegate(std::static_pointer_cast<KNCatalogHeaderViewDelegate>(self()));
        view->bringSubviewToFront(cover);
        addSubview(view);

        // The mark is a child of the layer, so its frame uses layer coordinates: a 72-point photo
        // at x 75 ends at 147 and its 19-point mark starts at 128.
        if (m < isGif_.size() && isGif_[m]) {
            const double side = single ? kSingleGifSide : kGridGifSide;
            auto mark = ui::ImageView::create({frame.maxX() - side, frame.y(), side, side});
            mark->setImage(manager->imageForKey(single ? "news_feed_gif_single" : "news_feed_gif_multi"));
            addSubview(mark);
        }
        // The count sits on the last photo of two or more. With three photos that one spans x 150
        // to 222 and y 0 to 72, so the label starts at 151, 39 and ends 12 points above the bottom
        // edge.
        if (m + 1 == grid_.count && grid_.count >= 2 && !uploadCount_.empty()) {
            if (!photoNumLabel_) {
                photoNumLabel_ = ui::Label::create();
                photoNumLabel_->setTextAlignment(gfx::TextAlignment::Center);
            }
            photoNumLabel_->setFrame({frame.maxX() - 71, frame.maxY() - 33, 71, 21});
            photoNumLabel_->setText(uploadCount_);
            if (const auto font = manager->fontForKey(kNumberStyleKey)) {
                photoNumLabel_->setFont(*font);
            }
            if (const auto colour = manager->colorForKey(kNumberStyleKey)) {
                photoNumLabel_->setTextColor(*colour);
            }
            setNumLabel();
            addSubview(photoNumLabel_);
        }
    }
    if (loadWanted_) {
        photoLazyLoad();
    }
}

void KNNPhotoLayer::photoLazyLoad() {
    if (photoViews_.size() < grid_.count || grid_.count == 0) {
        loadWanted_ = true;
        return;
    }
    loadWanted_ = false;
    const uint64_t generation = generation_;
    for (size_t i = 0; i < grid_.count && i < photoUrls_.size(); ++i) {
        if (loaded_[i]) {
            continue;
        }
        const ui::ImageViewPtr view = photoViews_[i];
        KNNPhotoLayerSkinBackground(*view, kPhotoPlaceholderColorKey);
        view->setContentMode(ui::ContentMode::Center);
        // The callback holds view and layer weakly, so it keeps neither alive and does nothing
        // once one is gone.
        std::weak_ptr<ui::ImageView> weakView = view;
        std::weak_ptr<KNNPhotoLayer> weakLayer = self();
        UIImageViewWebCache::setImageWithURL(
            view, photoUrls_[i], gfx::ImagePtr{},
            [weakView, weakLayer, generation](const gfx::ImagePtr& image) {
                auto layer = weakLayer.lock();
                auto target = weakView.lock();
                // A load that answers after the layer was refilled belongs to an earlier item.
                if (!layer || !target || layer->generation_ != generation || !image) {
                    return;
                }
                auto fade = ui::TransitionAnimation::create(ui::TransitionType::Fade);
                fade->setDuration(kFadeDuration);
                fade->setFillMode(ui::FillMode::Forwards);
                target->layer()->addAnimation(fade);
                KNNPhotoLayerShowPicture(*target, image);
            },
            [url = photoUrls_[i]](const std::optional<net::Error>& error) {
                if (error) {
                    base::log(base::LogLevel::Warning, "feed photo failed to load");
                    KNNImageDownloadFailLog::sharedInstance().addLogWithError(*error, url);
                }
            });
    }
}

void KNNPhotoLayer::cancelPhotoLoad() {
    loadWanted_ = false;
    cancelRunningLoads();
}

// Separate from cancelPhotoLoad so that a refill does not forget a waiting load. With fewer views
// than the grid counts, the loop would read past the vector, hence the early return.
void KNNPhotoLayer::cancelRunningLoads() {
    if (photoViews_.size() < grid_.count || grid_.count == 0) {
        return;
    }
    for (size_t i = 0; i < grid_.count; ++i) {
        UIImageViewWebCache::cancelCurrentImageLoad(*photoViews_[i]);
    }
}

void KNNPhotoLayer::setPhotos() {
    for (const auto& view : photoViews_) {
        KNNPhotoLayerSkinBackground(*view, kPhotoLoadedColorKey);
    }
}

void KNNPhotoLayer::setNumLabel() {
    if (photoNumLabel_) {
        if (auto image = KCResManager::sharedInstance()->imageForKey("feed_image_num")) {
            photoNumLabel_->setBackgroundColor(gfx::Color::patternImage(image));
        }
    }
}

void KNNPhotoLayer::photoViewDidClick(const ui::ImageViewPtr& photo) {
    if (auto delegate = delegate_.lock()) {
        delegate->photoLayerDidClick(photo);
    }
}

// The shade takes no touches itself, so it does not come between the finger and the cover.
void KNNPhotoLayer::touchBeginWithHeaderView(KNCatalogHeaderView& view) {
    auto press = ui::View::create(view.bounds());
    press->setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
    press->setTag(kPressTag);
    press->setUserInteractionEnabled(false);
    view.addSubview(press);
}

// The shade goes first, wherever the finger lifted. A cover whose photo is no longer in
// photoViews_ reports no click.
void KNNPhotoLayer::touchEndWithHeaderView(KNCatalogHeaderView& view, bool isInside) {
    touchCancelWithHeaderView(view);
    if (!isInside) {
        return;
    }
    for (const auto& photo : photoViews_) {
        if (photo.get() == view.superview().get()) {
            photoViewDidClick(photo);
            return;
        }
    }
}

// Loops because several begins without an end would stack several shades on one cover.
void KNNPhotoLayer::touchCancelWithHeaderView(KNCatalogHeaderView& view) {
    while (auto press = view.viewWithTag(kPressTag)) {
        press->removeFromSuperview();
    }
}
