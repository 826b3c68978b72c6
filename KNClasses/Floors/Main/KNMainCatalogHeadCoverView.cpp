/*
 * Holds one cover view for its whole life and reports the height of its picture, or 0 while there
 * is no picture view.
 */
#include "KNClasses/Floors/Main/KNMainCatalogHeadCoverView.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

KNMainCatalogHeadCoverView::KNMainCatalogHeadCoverView(const gfx::Rect& frame)
    : ui::View(frame), uiCover_(KVUICover::create({0, 0, frame.width(), frame.height()})) {
    uiCover_->setIsNeedEmmitter(UIDeviceIdentifierAddition::isMainCatalogSupportEmmiter());
    addSubview(uiCover_);
}

KNMainCatalogHeadCoverView::~KNMainCatalogHeadCoverView() {
    // The cover is shared and may outlive this view, so its delegate is detached here.
    uiCover_->setDelegate({});
}

double KNMainCatalogHeadCoverView::imageViewHeight() const {
    const auto& imageView = uiCover_->imageView();
    return imageView ? imageView->frame().height() : 0;
}
