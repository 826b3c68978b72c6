/*
 * Adds an object to the skin manager once and takes it off again when the registration is
 * destroyed, holding both manager and object without owning them.
 */
#include "KNClasses/Floors/Shell/Screens/KNSkinRegistration.h"

#include "core/Skin/KCResManager.h"

KNSkinRegistration::~KNSkinRegistration() {
    if (const auto manager = manager_.lock()) {
        manager->removeChangeSkinObject(identity_);
    }
}

void KNSkinRegistration::registerObject(const std::weak_ptr<KCResChangeSkinProtocol>& object) {
    sequence_.check();
    const auto alive = object.lock();
    // A repeat is skipped only while the remembered manager lives; after that the same object
    // registers anew.
    if (!alive || (identity_ == alive.get() && !manager_.expired())) {
        return;
    }
    const auto manager = KCResManager::sharedInstance();
    manager->addChangeSkinObject(object);
    manager_ = manager;
    identity_ = alive.get();
}
