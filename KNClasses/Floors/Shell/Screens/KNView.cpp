/*
 * Joins the view to skin changes when it reaches a superview, unless that was done at creation.
 */
#include "KNClasses/Floors/Shell/Screens/KNView.h"

KNView::KNView(const gfx::Rect& frame) : ui::View(frame) {}

KNView::~KNView() = default;

void KNView::didMoveToSuperview() {
    ui::View::didMoveToSuperview();
    if (!skinRegistration_.isRegistered()) {
        registerForSkinChanges();
    }
}

void KNView::registerForSkinChanges() {
    // Without shared ownership lock() gives null, and registerObject then leaves the view
    // unregistered.
    const auto self = std::dynamic_pointer_cast<KNView>(weak_from_this().lock());
    skinRegistration_.registerObject(std::static_pointer_cast<KCResChangeSkinProtocol>(self));
}
