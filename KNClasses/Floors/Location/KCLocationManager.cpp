/*
 * Gathers position fixes from the platform services and hands one report at a time to a weakly
 * held delegate. A start opens a one-shot timer window; meanwhile the platform callback keeps the
 * newest acceptable fix in currentLoc_, and the timer's end reports it and stops the services
 * unless keepOpening_ is set. With keepOpening_ a start skips the window and reports at once. The
 * stored fix is kept when a window closes.
 */
#include "KNClasses/Floors/Location/KCLocationManager.h"

#include "platform/base/UserDefaults.h"
#include "platform/device/Device.h"

#include <string_view>

namespace {

constexpr std::string_view kLocationEnabledOffsetKey = "LocationEnabledOffset";
constexpr double kNearestTenMeters = 10;
constexpr double kBestAccuracy = -1;

} // namespace

KCLocationManager::KCLocationManager() : locationManager_(device::LocationManager::create()) {}

std::shared_ptr<KCLocationManager> KCLocationManager::create() {
    auto manager = std::make_shared<KCLocationManager>();
    auto& platform = *manager->locationManager_;
    // The delegate link needs an object already owned by a shared pointer, so it cannot be made in
    // the constructor. It is set before the start so that the first callbacks have a receiver.
    platform.setDelegate(manager);
    platform.startUpdatingLocation();
    platform.stopUpdatingHeading();
    platform.setDistanceFilter(0.0);
    platform.setDesiredAccuracy(kNearestTenMeters);
    return manager;
}

KCLocationManager::~KCLocationManager() {
    // The platform manager is handed out by locationManager() and may outlive this object, so it
    // is detached and stopped here.
    locationManager_->setDelegate({});
    locationManager_->stopUpdatingLocation();
}

void KCLocationManager::startUpdateLocation() {
    sequence_.check();
    if (keepOpening_) {
        // The stored fix is replaced even when the platform has none, and the delegate hears the
        // result before this call returns.
        currentLoc_ = locationManager_->location();
        if (currentLoc_) {
            report(currentLoc_, KCError());
        } else {
            report(std::nullopt, KCError::errorWithCode(kNoFixCode, std::nullopt));
        }
        return;
    }
    locationManager_->startUpdatingLocation();
    startLocTimer();
}

void KCLocationManager::stopUpdateLocation() {
    sequence_.check();
    locationManager_->stopUpdatingLocation();
}

void KCLocationManager::setLocationBest() {
    sequence_.check();
    locationManager_->setDesiredAccuracy(kBestAccuracy);
}

void KCLocationManager::startLocTimer() {
    sequence_.check();
    // A start during an open window joins it: with 3 s, starts at 0 s and 2 s share the one report
    // at 3 s. A changed timeout counts from the next window.
    if (timer_.isValid()) {
        return;
    }
    // The timer belongs to this object, so a strong capture would keep the manager alive through
    // its own timer.
    const std::weak_ptr<KCLocationManager> weak = weak_from_this();
    timer_.start(static_cast<double>(timeout_), false, [weak] {
        if (const auto self = weak.lock()) {
            self->sendLocation();
        }
    });
}

void KCLocationManager::cancelLocTimer() {
    sequence_.check();
    timer_.stop();
}

void KCLocationManager::sendLocation() {
    sequence_.check();
    cancelLocTimer();
    // The window's report carries 40011 even beside a fix: receivers look at the fix first.
    const auto keep = shared_from_this();
    report(currentLoc_, KCError::errorWithCode(kNoFixCode, std::nullopt));
    // Read after the report, so a change the delegate makes to keepOpening while being told
    // already counts.
    if (!keepOpening_) {
        stopUpdateLocation();
    }
}

void KCLocationManager::didUpdateToLocation(device::LocationManager&, const device::Location& location) {
    sequence_.check();
    // Negative for a fix from the past: 400 s old gives -400 + 360 = -40 and is dropped, 100 s old
    // gives 260 and is kept.
    const double age = location.timestamp.timeIntervalSince(base::Date::now());
    if (age + kOldestFixSeconds < 0) {
        return;
    }
    // Only a strictly newer fix replaces the stored one, so fixes delivered out of order do no
    // harm.
    if (!currentLoc_ || location.timestamp.timeIntervalSince(currentLoc_->timestamp) > 0) {
        currentLoc_ = location;
    }
}

void KCLocationManager::didFailWithError(device::LocationManager&, const device::LocationError& error) {
    sequence_.check();
    // The delegate may release the last owner while it is told; this reference keeps the object
    // alive for the lines below.
    const auto keep = shared_from_this();
    report(std::nullopt, KCError::errorWithCode(error.code == device::LocationError::kDenied ? kDeniedCode : kNoFixCode,
                                                std::nullopt));
    if (!keepOpening_) {
        stopUpdateLocation();
    }
    // A pending window still reports when it closes.
}

void KCLocationManager::report(const std::optional<device::Location>& location, const KCError& error) {
    if (const auto delegate = delegate_.lock()) {
        delegate->KCLocMgrNewLocation({location, error});
    }
}

bool KCLocationManager::isLocationServicesEnabled() {
    if (!device::LocationManager::locationServicesEnabled()) {
        return false;
    }
    const std::string version = device::Device::systemVersion();
    auto& defaults = base::UserDefaults::standardUserDefaults();
    // Versions are compared part by part as numbers; as plain text "10.0" would sort before "5.0".
    if (compareVersions(version, "4.2") < 0) {
        return true;
    }
    if (compareVersions(version, "5.0") >= 0 || defaults.boolForKey(kLocationEnabledOffsetKey)) {
        // Not asked yet counts as allowed: the system asks the person when the services start.
        const auto status = device::LocationManager::authorizationStatus();
        return status == device::AuthorizationStatus::Authorized ||
               status == device::AuthorizationStatus::NotDetermined;
    }
    defaults.setBool(true, kLocationEnabledOffsetKey);
    return true;
}

// Takes one number from each text per round, and an exhausted text counts as 0: "4.10" against
// "4.2" gives 4 = 4, then 10 > 2, so 1, while "5" and "5.0" are equal. Each round also drops the
// character that ended the number, so the loop finishes on texts with other characters too.
int KCLocationManager::compareVersions(std::string_view a, std::string_view b) {
    const auto next = [](std::string_view& text) {
        long long number = 0;
        size_t i = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            number = number * 10 + (text[i] - '0');
            ++i;
        }
        text.remove_prefix(i < text.size() ? i + 1 : i);
        return number;
    };
    while (!a.empty() || !b.empty()) {
        const long long x = next(a);
        const long long y = next(b);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}
