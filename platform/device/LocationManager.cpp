/*
 * Delivers position fixes, headings and failures to the delegates of location managers, from
 * process-wide state that the static setters and inject methods feed. Each delivery is posted to
 * the main run loop and checks, when it runs, that the manager and its delegate still exist and
 * that the manager is still updating. The last fix is shared by all managers. There is no lock, so
 * everything belongs on the main thread.
 */
#include "platform/device/LocationManager.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ObserverList.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"

namespace device {

namespace {

// `devicePosition` is where the device is said to be, and is set from outside; `lastFix` is
// written only when a fix is handed to a delegate.
struct LocationStandIn {
    bool servicesEnabled = true;
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    bool headingAvailable = true;
    std::optional<Location> devicePosition;
    std::optional<Location> lastFix;
    // The managers made, told of every injected fix, heading and failure.
    base::ObserverList<LocationManager> managers;
};

LocationStandIn& locationStandIn() {
    static base::NoDestructor<LocationStandIn> standIn;
    static const base::ResetRegistry::Registration reset("device::LocationManager",
                                                         [] { LocationManager::resetForTesting(); });
    return *standIn;
}

} // namespace

// Managers must be made here: registration in the list is what lets injected events reach them,
// and shared ownership is what weak_from_this needs in startUpdatingLocation.
std::shared_ptr<LocationManager> LocationManager::create() {
    auto manager = std::make_shared<LocationManager>();
    locationStandIn().managers.add(manager);
    return manager;
}

// Any manager may read the shared fix, even one that never started updating.
std::optional<Location> LocationManager::location() const {
    sequence_.check();
    return locationStandIn().lastFix;
}

bool LocationManager::locationServicesEnabled() {
    return locationStandIn().servicesEnabled;
}

void LocationManager::setLocationServicesEnabled(bool enabled) {
    locationStandIn().servicesEnabled = enabled;
}

AuthorizationStatus LocationManager::authorizationStatus() {
    return locationStandIn().status;
}

void LocationManager::setAuthorizationStatus(AuthorizationStatus status) {
    locationStandIn().status = status;
}

bool LocationManager::headingAvailable() {
    return locationStandIn().headingAvailable;
}

void LocationManager::setHeadingAvailable(bool available) {
    locationStandIn().headingAvailable = available;
}

void LocationManager::startUpdatingLocation() {
    sequence_.check();
    // Set before the early return, so that injected fixes arrive even when no device position is
    // set.
    updatingLocation_ = true;
    auto& standIn = locationStandIn();
    if (!standIn.devicePosition || !standIn.servicesEnabled) {
        return;
    }
    // Stands for the person agreeing at the first request. It is not reached without a device
    // position or with services off, so the status then stays undetermined.
    if (standIn.status == AuthorizationStatus::NotDetermined) {
        standIn.status = AuthorizationStatus::Authorized;
    }
    // Decided now and carried into the task; a status change before the task runs does not alter
    // the outcome. Restricted and Denied both end in kDenied.
    const bool allowed = standIn.status == AuthorizationStatus::Authorized;
    Location position = *standIn.devicePosition;
    position.timestamp = base::Date::now();
    // Posting keeps the delegate from being called inside startUpdatingLocation, and the weak
    // pointer keeps a waiting task from prolonging the manager's life.
    base::RunLoop::main().post([weak = weak_from_this(), allowed, position] {
        const auto self = weak.lock();
        const auto delegate = self ? self->delegate_.lock() : nullptr;
        // A null manager gives a null delegate, so this test also protects the use of `self`.
        // Stopping before the task runs suppresses the delivery.
        if (!delegate || !self->updatingLocation_) {
            return;
        }
        if (allowed) {
            locationStandIn().lastFix = position;
            delegate->didUpdateToLocation(*self, position);
        } else {
            // The manager still counts as updating after a refusal, until it is stopped.
            delegate->didFailWithError(*self, LocationError{LocationError::kDenied, "location use not allowed"});
        }
    });
}

void LocationManager::setDevicePosition(std::optional<Location> position) {
    locationStandIn().devicePosition = std::move(position);
}

// Only each manager's own updating flag decides; the services switch and the authorisation are not
// consulted. Without a live delegate the fix is not recorded as the last one either.
void LocationManager::injectLocation(const Location& location) {
    for (const auto& manager : locationStandIn().managers.observers()) {
        base::RunLoop::main().post([weak = std::weak_ptr<LocationManager>(manager), location] {
            const auto self = weak.lock();
            const auto delegate = self ? self->delegate_.lock() : nullptr;
            if (delegate && self->updatingLocation_) {
                locationStandIn().lastFix = location;
                delegate->didUpdateToLocation(*self, location);
            }
        });
    }
}

void LocationManager::injectHeading(const Heading& heading) {
    for (const auto& manager : locationStandIn().managers.observers()) {
        base::RunLoop::main().post([weak = std::weak_ptr<LocationManager>(manager), heading] {
            const auto self = weak.lock();
            const auto delegate = self ? self->delegate_.lock() : nullptr;
            if (delegate && self->updatingHeading_) {
                delegate->didUpdateHeading(*self, heading);
            }
        });
    }
}

// One failure is delivered once per manager, even if it is updating both position and heading. The
// flags and the last fix are left alone.
void LocationManager::injectError(const LocationError& error) {
    for (const auto& manager : locationStandIn().managers.observers()) {
        base::RunLoop::main().post([weak = std::weak_ptr<LocationManager>(manager), error] {
            const auto self = weak.lock();
            const auto delegate = self ? self->delegate_.lock() : nullptr;
            if (delegate && (self->updatingLocation_ || self->updatingHeading_)) {
                delegate->didFailWithError(*self, error);
            }
        });
    }
}

// Also forgets the device position and the last fix. Managers that outlive the reset are no longer
// in the list, so later injections do not reach them.
void LocationManager::resetForTesting() {
    locationStandIn() = LocationStandIn{};
}

} // namespace device
