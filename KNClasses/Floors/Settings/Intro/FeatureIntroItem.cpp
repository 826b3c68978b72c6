/*
 * Holds an intro picture's key, path, frame and alpha, and counts its showings in the user
 * defaults under the key. The item caches no count, so items with the same key share one.
 */
#include "KNClasses/Floors/Settings/Intro/FeatureIntroItem.h"

#include "platform/base/MainThread.h"
#include "platform/base/UserDefaults.h"

std::shared_ptr<FeatureIntroItem> FeatureIntroItem::featureIntroItemWithResKey(std::string resKey, std::string resPath,
                                                                               const gfx::Rect& frame, double alpha) {
    return std::make_shared<FeatureIntroItem>(std::move(resKey), std::move(resPath), frame, alpha);
}

FeatureIntroItem::FeatureIntroItem(std::string resKey, std::string resPath, const gfx::Rect& frame, double alpha)
    : resKey_(std::move(resKey)), resPath_(std::move(resPath)), frame_(frame), alpha_(alpha) {}

int64_t FeatureIntroItem::showedNum() const {
    return base::UserDefaults::standardUserDefaults().integerForKey(resKey_);
}

// Reads and writes in two steps, a stored 2 becoming 3; the main-thread assertion in
// resetShowedNum() guards against interleaved increments.
void FeatureIntroItem::addShowedNum() {
    resetShowedNum(showedNum() + 1);
}

void FeatureIntroItem::resetShowedNum(int64_t number) {
    base::assertMainThread();
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.setInteger(number, resKey_);
    (void)defaults.synchronize();
}
