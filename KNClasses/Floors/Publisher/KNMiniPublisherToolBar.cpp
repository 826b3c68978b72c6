/*
 * Holds one maker for the whole program, which make calls to build a strip; installing another
 * replaces it.
 */
#include "KNClasses/Floors/Publisher/KNMiniPublisherToolBar.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

namespace {

KNMiniPublisherToolBar::Maker& knToolBarMaker() {
    static base::NoDestructor<KNMiniPublisherToolBar::Maker> maker;
    // Registered once, on the first access to the maker. A reset empties it again, and make then
    // returns nullptr until another is installed.
    static const base::ResetRegistry::Registration reset("KNMiniPublisherToolBar",
                                                         [] { KNMiniPublisherToolBar::installMaker(nullptr); });
    return *maker;
}

} // namespace

void KNMiniPublisherToolBar::installMaker(Maker maker) {
    knToolBarMaker() = std::move(maker);
}

std::shared_ptr<KNMiniPublisherToolBar> KNMiniPublisherToolBar::make(const gfx::Rect& frame, const base::Value& likeDic,
                                                                     OnButton onButton) {
    const Maker& maker = knToolBarMaker();
    return maker ? maker(frame, likeDic, std::move(onButton)) : nullptr;
}
