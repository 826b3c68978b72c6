#pragma once
// A row of the pick-an-album list: the album's cover in a frame, its name, its photo count " (n)" and, for an
// album with a password, a lock right of the count.
//
// Main thread only.

#include "KNClasses/Floors/PhotosShared/KNAlbumItem.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

class KNNetworkAlbumCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kReuseIdentifier = "NetworkAlbumCell";
    static constexpr double kLockGap = 12;

    KNNetworkAlbumCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<KNNetworkAlbumCell> create();

    void setAlbumCellWithItem(const KNAlbumItem& album);
    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;

    const ui::ImageViewPtr& albumCover() const { return albumCover_; }
    const ui::LabelPtr& albumName() const { return albumName_; }
    const ui::LabelPtr& photoNumLabel() const { return photoNumLabel_; }
    const ui::ImageViewPtr& secretImgView() const { return secretImgView_; }
    const ui::ViewPtr& detailView() const { return detailView_; }

private:
    ui::ImageViewPtr secretImgView_;
    ui::LabelPtr photoNumLabel_;
    ui::ViewPtr detailView_;
    ui::LabelPtr albumName_;
    ui::ImageViewPtr albumCover_;
};
