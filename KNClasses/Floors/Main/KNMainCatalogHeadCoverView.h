#pragma once
// The stretchable part of the menu's header: the signed-in member's profile cover, filling the view. The
// particle effects play only on devices that can afford them in the menu.
//
// Main thread only.

#include "KNClasses/Floors/Heads/KVUICover.h"

#include "platform/ui/View.h"

#include <memory>

class KNMainCatalogHeadCoverView : public ui::View {
public:
    explicit KNMainCatalogHeadCoverView(const gfx::Rect& frame = {});
    ~KNMainCatalogHeadCoverView() override;

    const std::shared_ptr<KVUICover>& uiCover() const { return uiCover_; }
    // The height of the cover's picture view now.
    double imageViewHeight() const;

private:
    std::shared_ptr<KVUICover> uiCover_;
};
