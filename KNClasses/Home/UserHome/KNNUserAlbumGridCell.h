#pragma once
// One album of a home's album grid: the cover in its frame, the name and the photo count; a protected album
// shows the lock beside its name, both centred under the cover.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNGridView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string_view>

class KNNUserAlbumGridCell : public KNGridCell {
public:
    static constexpr double kWidth = 132;

    static std::shared_ptr<KNNUserAlbumGridCell> create(const gfx::Rect& frame, std::string_view coverUrl);
    explicit KNNUserAlbumGridCell(const gfx::Rect& frame);

    // The name with the lock of a protected album.
    void setName(const std::string& name, bool locked);

    const std::shared_ptr<ui::ImageView>& cover() const { return cover_; }
    const std::shared_ptr<ui::ImageView>& lockIcon() const { return lockIcon_; }
    const std::shared_ptr<ui::Label>& name() const { return name_; }
    const std::shared_ptr<ui::Label>& photosCount() const { return photosCount_; }

private:
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::ImageView> cover_;
    std::shared_ptr<ui::ImageView> lockIcon_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::Label> photosCount_;
};
