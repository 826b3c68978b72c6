#pragma once
// One album of an album grid: the album's frame picture, the cover asked from the image host at 120 points
// and cut to fill its frame, the name on a dark band over the cover's foot, and the photo count on a plate
// under it. A protected album shows the lock beside its name; an album counting no photos keeps the default
// cover. Restyles with the skin.
//
// Main thread only; the cover is cut on the global queue.

#include "KNClasses/Home/UserHome/KNGridView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>
#include <string_view>

struct KNNUserAlbumItem;

class KNNUserAlbumGridCell : public KNGridCell {
public:
    static constexpr double kWidth = 132;
    static constexpr double kCoverWidth = 120;
    static constexpr double kCoverHeight = 100;

    static std::shared_ptr<KNNUserAlbumGridCell> create(const gfx::Rect& frame, std::string_view coverUrl);
    explicit KNNUserAlbumGridCell(const gfx::Rect& frame);
    // The cell of an album entry with the entry's pictures, name, lock and count; a protected album shows no cover.
    static std::shared_ptr<KNNUserAlbumGridCell> createForAlbum(const gfx::Rect& frame, const KNNUserAlbumItem& album);

    // The name with the lock of a protected album beside it, both centred over the cover's foot.
    void setName(const std::string& name, bool locked);
    void changeSkinAction(KCResManager& manager) override;
    // Whether the downloaded cover went through the cut and reached the cell.
    bool coverSettled() const { return coverSettled_; }
    // The address of the cover copy the cell asks for.
    static std::string coverRequestUrl(std::string_view coverUrl);

    const std::shared_ptr<ui::ImageView>& background() const { return background_; }
    const std::shared_ptr<ui::ImageView>& cover() const { return cover_; }
    const ui::ViewPtr& mask() const { return mask_; }
    const std::shared_ptr<ui::ImageView>& lockIcon() const { return lockIcon_; }
    const std::shared_ptr<ui::Label>& name() const { return name_; }
    const std::shared_ptr<ui::ImageView>& infoLabel() const { return infoLabel_; }
    const std::shared_ptr<ui::ImageView>& albumIcon() const { return albumIcon_; }
    const std::shared_ptr<ui::Label>& photosCount() const { return photosCount_; }

private:
    void coverArrived(const gfx::ImagePtr& cropped);

    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::ImageView> cover_;
    ui::ViewPtr mask_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::ImageView> lockIcon_;
    std::shared_ptr<ui::ImageView> infoLabel_;
    std::shared_ptr<ui::ImageView> albumIcon_;
    std::shared_ptr<ui::Label> photosCount_;
    bool coverSettled_ = false;
};
