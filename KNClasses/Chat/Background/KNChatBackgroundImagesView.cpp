/*
 * Shows background templates as tappable tiles and passes a choice up through two delegates. A tap
 * runs goAction() on the tile, which starts a download or marks its template in use and calls the
 * grid; the grid sets the previous choice back to ready and tells its own delegate. Tiles and grid
 * change the same shared records, and a tile's word follows only when refreshStatus() is called.
 * Both classes have to be made through their init functions, because build() needs
 * shared_from_this().
 */
#include "KNClasses/Chat/Background/KNChatBackgroundImagesView.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/Picwell/UIImageViewWebCache.h"

#include "platform/ui/TapGestureRecognizer.h"

namespace {

// Downloading and unknown statuses share the word for not downloaded, so goAction() needs no
// refresh when it starts a download.
std::string chatBackgroundStatusWord(int32_t status) {
    switch (status) {
    case KNChatBackgroundImageItem::kInUse:
        return "当前";
    case KNChatBackgroundImageItem::kReady:
        return "使用";
    default:
        return "下载";
    }
}

} // namespace

// --- Tile

std::shared_ptr<KNChatBackgroundImageInfoView>
KNChatBackgroundImageInfoView::initWithItem(KNChatBackgroundImageItemPtr item,
                                            std::weak_ptr<KNChatBackgroundImageInfoViewDelegate> delegate) {
    // Done in two steps because shared_from_this() works only once a shared_ptr owns the object;
    // build() cannot be called from the constructor.
    auto tile = std::make_shared<KNChatBackgroundImageInfoView>(std::move(item), std::move(delegate));
    tile->build();
    return tile;
}

KNChatBackgroundImageInfoView::KNChatBackgroundImageInfoView(
    KNChatBackgroundImageItemPtr item, std::weak_ptr<KNChatBackgroundImageInfoViewDelegate> delegate)
    : ui::View(gfx::Rect(0, 0, KNChatBackgroundImagesView::kTileWidth, KNChatBackgroundImagesView::kRowHeight)),
      imageItem_(std::move(item)), delegate_(std::move(delegate)) {}

KNChatBackgroundImageInfoView::~KNChatBackgroundImageInfoView() {
    // Others may still hold the downloader after the tile is gone. The delegate is cleared before
    // cancel(), so that no callback reaches an object being destroyed.
    if (downloader_) {
        downloader_->setDelegate({});
        downloader_->cancel();
    }
}

void KNChatBackgroundImageInfoView::build() {
    // The tile owns the recognizer, so a shared_ptr in the handler would form a cycle and keep the
    // tile alive.
    std::weak_ptr<KNChatBackgroundImageInfoView> weak =
        std::static_pointer_cast<KNChatBackgroundImageInfoView>(shared_from_this());
    addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        if (const auto tile = weak.lock()) {
            tile->goAction();
        }
    }));
    imageView_ = ui::ImageView::create(gfx::Rect(0, 0, kThumbSide, kThumbSide));
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    // A thumbnail that has not come shows as a plain frame rather than nothing.
    imageView_->setBackgroundColor(gfx::Color::rgb255(226, 227, 228));
    imageView_->layer()->setCornerRadius(4);
    UIImageViewWebCache::setImageWithURL(imageView_, imageItem_->miniImageKey);
    addSubview(imageView_);
    statusLabel_ = ui::Label::create(gfx::Rect(50, 65, 30, 15));
    statusLabel_->setBackgroundColor(gfx::Color::clearColor());
    statusLabel_->setFont(gfx::Font::systemFont(13));
    statusLabel_->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(statusLabel_);
    // Comes after the label is made, since it writes straight into statusLabel_.
    refreshStatus();
}

void KNChatBackgroundImageInfoView::refreshStatus() {
    statusLabel_->setText(chatBackgroundStatusWord(imageItem_->status));
}

// Acts on two statuses only. A tap on a template in use or downloading does nothing, so repeated
// taps do not start a second download.
void KNChatBackgroundImageInfoView::goAction() {
    const auto delegate = delegate_.lock();
    // Choosing needs a live delegate: the grid is what sets the previous choice back to ready, so
    // without it the status stays as it was.
    if (imageItem_->status == KNChatBackgroundImageItem::kReady && delegate) {
        imageItem_->status = KNChatBackgroundImageItem::kInUse;
        delegate->changeImageStatus(imageItem_);
        refreshStatus();
    }
    if (imageItem_->status == KNChatBackgroundImageItem::kNotDownloaded) {
        downloader_ = PicwellDownloader::downloaderWithURL(
            imageItem_->imageKey, std::static_pointer_cast<PicwellDownloaderDelegate>(
                                      std::static_pointer_cast<KNChatBackgroundImageInfoView>(shared_from_this())));
        imageItem_->status = KNChatBackgroundImageItem::kDownloading;
    }
}

void KNChatBackgroundImageInfoView::imageDownloaderDidFinishWithImage(PicwellDownloader& downloader,
                                                                      const gfx::ImagePtr& image) {
    // Bytes that are no picture are neither kept nor stored: the template waits for another download.
    if (image && !downloader.imageData().empty()) {
        loadedImage_ = image;
        // The bytes as downloaded are stored, not a new encoding of the decoded picture.
        KCDataPersistenceAssistant::saveChatBackgroundImage(imageItem_->imageKey, downloader.imageData());
        imageItem_->status = KNChatBackgroundImageItem::kReady;
        refreshStatus();
    } else {
        downloadEnded();
    }
    // Released last, because the downloader parameter may refer to this same object and its data
    // is read above.
    downloader_.reset();
}

void KNChatBackgroundImageInfoView::imageDownloaderDidFailWithError(PicwellDownloader&,
                                                                    const std::optional<net::Error>&) {
    downloadEnded();
    downloader_.reset();
}

void KNChatBackgroundImageInfoView::downloadEnded() {
    // A failed download can be tapped again.
    if (imageItem_ && imageItem_->status == KNChatBackgroundImageItem::kDownloading) {
        // Reached only from downloading, so a template with another status keeps it.
        imageItem_->status = KNChatBackgroundImageItem::kNotDownloaded;
        refreshStatus();
    }
}

// --- Grid

std::shared_ptr<KNChatBackgroundImagesView>
KNChatBackgroundImagesView::initWithMembers(KNChatBackgroundImageItem::List items, const gfx::Rect& frame,
                                            std::weak_ptr<KNChatBackgroundImageInfoViewDelegate> delegate) {
    auto grid = std::make_shared<KNChatBackgroundImagesView>(std::move(items), frame, std::move(delegate));
    grid->build();
    return grid;
}

KNChatBackgroundImagesView::KNChatBackgroundImagesView(KNChatBackgroundImageItem::List items, const gfx::Rect& frame,
                                                       std::weak_ptr<KNChatBackgroundImageInfoViewDelegate> delegate)
    : ui::View(frame), items_(std::move(items)), delegate_(std::move(delegate)) {}

void KNChatBackgroundImagesView::build() {
    setBackgroundColor(gfx::Color::clearColor());
    // The tiles hold this pointer weakly, so the grid owning its tiles does not make a cycle.
    const auto self = std::static_pointer_cast<KNChatBackgroundImagesView>(shared_from_this());
    for (size_t i = 0; i < items_.size(); ++i) {
        auto tile = KNChatBackgroundImageInfoView::initWithItem(
            items_[i], std::static_pointer_cast<KNChatBackgroundImageInfoViewDelegate>(self));
        // The column is i % 3 and the row i / 3: tile 4 goes to column 1, row 1, at x 102 and y
        // 106.
        tile->setFrame(gfx::Rect(static_cast<double>(i % 3) * kTileWidth + 12,
                                 static_cast<double>(i / 3) * kRowHeight + kTop, kTileWidth, kRowHeight));
        addSubview(tile);
        // Keeps the order of items_; changeImageStatus() uses one index for both lists.
        tiles_.push_back(tile);
    }
}

void KNChatBackgroundImagesView::changeImageStatus(const KNChatBackgroundImageItemPtr& item) {
    for (size_t i = 0; i < items_.size(); ++i) {
        // The chosen template is recognised by pointer, so it has to be the very object in items_.
        // An equal copy would leave the chosen one to be set back to ready.
        if (items_[i] != item && items_[i]->status == KNChatBackgroundImageItem::kInUse) {
            items_[i]->status = KNChatBackgroundImageItem::kReady;
            tiles_[i]->refreshStatus();
        }
    }
    // Told after the loop, when no other template in the grid is marked in use any more.
    if (const auto delegate = delegate_.lock()) {
        delegate->changeImageStatus(item);
    }
}
