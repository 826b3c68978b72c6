/*
 * Gives callers the device's position once it is known, or a failure. Requests gather in one
 * shared queue, and a single notification observer or a time limit, whichever comes first, answers
 * the whole queue at once. getUserLocation builds on this: it converts the position to degrees,
 * remembers it and hands it to its block.
 */
#include "KNClasses/Floors/GroupsShared/KNGroupLogicManagerBasic.h"

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Location/KCLocationCache.h"

#include "KCCommon/KCError.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Timer.h"

#include <vector>

namespace {

struct LocationWaiters {
    std::vector<KNGroupLocationWait::Answer> waiting;
    base::ObserverToken token;
    base::Timer limit;

    // Each waiter gets exactly one of the two pointers, the other being null. The failure is a
    // local object, so a waiter must copy what it wants to keep.
    void answer(const KCLocationCache* location, int64_t failureCode) {
        limit.stop();
        // Answers queued from inside an answer wait for the next one.
        auto answers = std::move(waiting);
        waiting.clear();
        const KCError failure = KCError::errorWithCode(failureCode, std::nullopt);
        for (const auto& each : answers) {
            each(location, location ? nullptr : &failure);
        }
    }
    void answer(const base::Notification& notification) {
        // The local variable holds the located object while the waiters run. The code from the
        // notification matters only when there is no object.
        const auto location = notification.objectAs<const KCLocationCache>();
        answer(location.get(), NSDictionaryKNAdditions::longLongForKey(notification.userInfo(), "code",
                                                                       KCLBSCacheManager::kNoPositionCode));
    }
};

LocationWaiters& locationWaiters() {
    // Made on first use and not destroyed, so a late notification or timer cannot meet a
    // destructed queue at exit.
    static auto* waiters = new LocationWaiters;
    return *waiters;
}

} // namespace

void KNGroupLocationWait::wait(Answer answer) {
    auto& waiters = locationWaiters();
    // One observer serves all waits; a second would run the answering twice for each notification.
    if (!waiters.token) {
        waiters.token = base::NotificationCenter::defaultCenter().addObserver(
            KCLBSCacheManager::kLocatedNotification,
            [](const base::Notification& notification) { locationWaiters().answer(notification); });
    }
    if (answer) {
        waiters.waiting.push_back(std::move(answer));
    }
    // A device that never fixes its position must not leave the group lists waiting for ever.
    if (!waiters.limit.isValid()) {
        // Started by the first waiter and not extended by later ones: somebody who joins halfway
        // through waits at most the remaining half.
        waiters.limit.start(kLimitSeconds, false,
                            [] { locationWaiters().answer(nullptr, KCLBSCacheManager::kNoPositionCode); });
    }
    // Asked last, so that an answer arriving during this very call finds the waiter queued and the
    // limit running.
    KCLBSCacheManager::sharedInstance()->getLocCache();
}

size_t KNGroupLocationWait::waitingCountForTesting() {
    return locationWaiters().waiting.size();
}

void KNGroupLogicManagerBasic::getUserLocation(LocationBlock block) {
    sequence_.check();
    KNGroupLocationWait::wait([this, block = std::move(block)](const KCLocationCache* location, const KCError*) {
        // On failure the block gets nothing twice and the position remembered earlier stays. On
        // success 31230000 becomes 31.23, and it is stored even if there is no block.
        if (!location || !location->latitude() || !location->longitude()) {
            if (block) {
                block(std::nullopt, nullptr);
            }
            return;
        }
        // The cache holds millionths of a degree.
        userLocation_ = UserLocation{location->gateSite(), static_cast<double>(*location->latitude()) / 1000000,
                                     static_cast<double>(*location->longitude()) / 1000000};
        if (block) {
            block(base::Value(base::Dictionary{{"gateSite", base::Value(userLocation_->gateSite)},
                                               {"latitude", base::Value(userLocation_->latitude)},
                                               {"longitude", base::Value(userLocation_->longitude)}}),
                  KNGroupMapAnnotation::initWithTitle(userLocation_->gateSite, userLocation_->gateSite,
                                                      userLocation_->latitude, userLocation_->longitude));
        }
    });
}
