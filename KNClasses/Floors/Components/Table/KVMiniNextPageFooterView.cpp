/*
 * Alters the parts that the base constructor has already built. The arrow only leaves the layer
 * tree: the base still holds it, so its state changes can go on using it. At width 320 the spinner
 * spans x 160 to 180.
 */
#include "KNClasses/Floors/Components/Table/KVMiniNextPageFooterView.h"

KVMiniNextPageFooterView::KVMiniNextPageFooterView(const gfx::Rect& frame) : KVNextPageFooterView(frame) {
    arrowImage()->removeFromSuperlayer();
    activityView()->setStyle(ui::ActivityIndicator::Style::White);
    activityView()->setFrame({frame.width() / 2, 20, 20, 20});
}
