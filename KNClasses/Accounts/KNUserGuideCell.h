#pragma once
// The tile of one person or page in the new-user guide's grids (70 x 94): the head on its frame, the name under
// it and the mark in the head's corner, marked at first. A tap flips the mark and tells the delegate.
//
// Main thread only.

#include "KNClasses/Accounts/KNUserGuideItem.h"
#include "KNClasses/Floors/Heads/KNMultiSelectCell.h"

#include "platform/ui/ImageView.h"

#include <memory>

class KNUserGuideCell : public KNMultiSelectCell {
public:
    static constexpr double kHeadSide = 50;

    static std::shared_ptr<KNUserGuideCell> create(const gfx::Rect& frame, const KNUserGuideItem& item);
    KNUserGuideCell(const gfx::Rect& frame, const KNUserGuideItem& item);

    const KNUserGuideItem& guideItem() const { return guideItem_; }
    const ui::ImageViewPtr& bgImgView() const { return bgImgView_; }
    const ui::ViewPtr& markBgView() const { return markBgView_; }

protected:
    void showMark(bool marked) override;

private:
    void build();

    KNUserGuideItem guideItem_;
    ui::ImageViewPtr bgImgView_;
    ui::ViewPtr markBgView_;
};
