#pragma once
// The grid of recommended chat backgrounds, three tiles to a row, and its tile: the thumbnail with a word
// for where the template stands ("当前" in use, "使用" ready, "下载" otherwise). A tap downloads a template
// (kept under its picture address) or chooses a downloaded one; the grid then marks every other template in
// use as ready and tells its delegate.
//
// Main thread only.

#include "KNClasses/Chat/Background/KNChatBackgroundImageItem.h"

#include "core/Picwell/PicwellDownloader.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

class KNChatBackgroundImageInfoViewDelegate {
public:
    virtual ~KNChatBackgroundImageInfoViewDelegate() = default;
    // The template's status has just become "in use".
    virtual void changeImageStatus(const KNChatBackgroundImageItemPtr& item) = 0;
};

class KNChatBackgroundImageInfoView : public ui::View, public PicwellDownloaderDelegate {
public:
    static constexpr double kThumbSide = 80;

    static std::shared_ptr<KNChatBackgroundImageInfoView>
    initWithItem(KNChatBackgroundImageItemPtr item, std::weak_ptr<KNChatBackgroundImageInfoViewDelegate> delegate);
    KNChatBackgroundImageInfoView(KNChatBackgroundImageItemPtr item,
                                  std::weak_ptr<KNChatBackgroundImageInfoViewDelegate> delegate);
    ~KNChatBackgroundImageInfoView() override;

    void goAction();
    // The word again from the template's status.
    void refreshStatus();

    void imageDownloaderDidFinishWithImage(PicwellDownloader& downloader, const gfx::ImagePtr& image) override;
    void imageDownloaderDidFailWithError(PicwellDownloader& downloader,
                                         const std::optional<net::Error>& error) override;

    const KNChatBackgroundImageItemPtr& imageItem() const { return imageItem_; }
    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<PicwellDownloader>& downloader() const { return downloader_; }
    // The template's downloaded picture; nothing until a download brought one.
    const gfx::ImagePtr& loadedImage() const { return loadedImage_; }

private:
    void build();
    void downloadEnded();

    KNChatBackgroundImageItemPtr imageItem_;
    std::weak_ptr<KNChatBackgroundImageInfoViewDelegate> delegate_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> statusLabel_;
    std::shared_ptr<PicwellDownloader> downloader_;
    gfx::ImagePtr loadedImage_;
};

class KNChatBackgroundImagesView : public ui::View, public KNChatBackgroundImageInfoViewDelegate {
public:
    static constexpr double kTileWidth = 90;
    static constexpr double kRowHeight = 91;
    static constexpr double kTop = 15;

    static std::shared_ptr<KNChatBackgroundImagesView>
    initWithMembers(KNChatBackgroundImageItem::List items, const gfx::Rect& frame,
                    std::weak_ptr<KNChatBackgroundImageInfoViewDelegate> delegate);
    KNChatBackgroundImagesView(KNChatBackgroundImageItem::List items, const gfx::Rect& frame,
                               std::weak_ptr<KNChatBackgroundImageInfoViewDelegate> delegate);

    static int rowsFor(size_t count) { return static_cast<int>((count + 2) / 3); }

    void changeImageStatus(const KNChatBackgroundImageItemPtr& item) override;
    const std::vector<std::shared_ptr<KNChatBackgroundImageInfoView>>& itemsViewArray() const { return tiles_; }

private:
    void build();

    KNChatBackgroundImageItem::List items_;
    std::vector<std::shared_ptr<KNChatBackgroundImageInfoView>> tiles_;
    std::weak_ptr<KNChatBackgroundImageInfoViewDelegate> delegate_;
};
