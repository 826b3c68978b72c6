/*
 * Gives page scripts the device's position and compass through plug-in commands, answering by
 * writing JavaScript into the page. Position goes straight to navigator.geolocation, while compass
 * answers go to callback ids that the page passed in. A compass request moves headingData_ from
 * starting to running with the first reading, or to failed on an error; requests made before that
 * reading wait in a list. One callback can also be the watch, which gets each reading until it is
 * replaced or stopped. The two halves share one location manager, and locationStarted_ also
 * decides whether a true heading is sent.
 */
#include "KNClasses/Tessel/TesLocation.h"

#include "KLBaseLibs/Tessel/TesPluginResult.h"

#include "platform/base/Json.h"
#include "platform/base/NumberCast.h"

#include <cstdio>

namespace {

std::string tesLocationText(const base::Value& value) {
    return std::string(value.asString().value_or(""));
}

// The page passes its callback id as the first argument; without one the id is empty.
std::string tesLocationCallbackId(const base::Array& arguments) {
    return arguments.empty() ? std::string() : tesLocationText(arguments.front());
}

} // namespace

TesLocation::TesLocation(const std::shared_ptr<TesselBaseViewController>& page, std::optional<base::Value> settings)
    : TesPlugin(page, std::move(settings)), locationManager_(device::LocationManager::create()) {
    registerCommand("startLocation", &TesLocation::startLocation);
    registerCommand("stopLocation", &TesLocation::stopLocation);
    registerCommand("getCurrentHeading", &TesLocation::getCurrentHeading);
    registerCommand("watchHeadingFilter", &TesLocation::watchHeadingFilter);
    registerCommand("stopHeading", &TesLocation::stopHeading);
}

TesLocation::~TesLocation() {
    // Detaches first, so that the manager makes no further calls to an object being destroyed.
    locationManager_->setDelegate({});
}

bool TesLocation::hasHeadingSupport() const {
    return device::LocationManager::headingAvailable();
}

bool TesLocation::isAuthorized() const {
    const auto status = device::LocationManager::authorizationStatus();
    // Not yet determined counts as allowed, because the user has not refused and starting the
    // updates can still lead to the question.
    return status == device::AuthorizationStatus::NotDetermined || status == device::AuthorizationStatus::Authorized;
}

bool TesLocation::isLocationServicesEnabled() const {
    return device::LocationManager::locationServicesEnabled();
}

// --- Texts

std::string TesLocation::locationJSONRepresentation(const device::Location& location) {
    char text[512];
    // The result is a JavaScript object literal with unquoted keys, fit to stand as a call's
    // argument but not for a strict JSON parser. Time is in milliseconds, so 1.5 seconds is
    // written as 1500, and the heading field carries the course of travel, not the compass.
    std::snprintf(text, sizeof text,
                  "{ timestamp: %.00f,             coords: { latitude: %f, longitude: %f, altitude: %.02f, heading: "
                  "%.02f, speed: %.02f, accuracy: %.02f, altitudeAccuracy: %.02f }             }",
                  location.timestamp.timeIntervalSince1970() * 1000, location.latitude, location.longitude,
                  location.altitude, location.course, location.speed, location.horizontalAccuracy,
                  location.verticalAccuracy);
    return text;
}

std::string TesLocation::errorJSONRepresentation(int64_t code, const std::string& message) {
    // The message is written as a JSON string, so no text of the platform's can end it early.
    return "{ code: " + std::to_string(code) + ", message: " + base::Json::write(base::Value(message)) + "}";
}

void TesLocation::setGeolocationError(int64_t code, const std::string& message) {
    sequence_.check();
    writeJavascript("navigator.geolocation.setError(" + errorJSONRepresentation(code, message) + ");");
}

// --- Position

void TesLocation::startLocation(base::Array&, base::Dictionary& options) {
    sequence_.check();
    // With location services off the command still goes on if the page sets forcePrompt; the
    // authorization check below applies either way.
    if (!isLocationServicesEnabled() && !options.find("forcePrompt").asBool().value_or(false)) {
        setGeolocationError(device::LocationError::kDenied, "Location services is not enabled");
        return;
    }
    if (!isAuthorized()) {
        // The error code sent here is the authorization status itself, not one of the
        // LocationError codes.
        setGeolocationError(static_cast<int64_t>(device::LocationManager::authorizationStatus()),
                            "App is not authorized for Location Services");
        return;
    }
    locationManager_->setDelegate(std::static_pointer_cast<TesLocation>(shared_from_this()));
    // Stopping first makes a repeated command a new start, not a second start on top of a running
    // one.
    locationManager_->stopUpdatingLocation();
    locationManager_->startUpdatingLocation();
    locationStarted_ = true;
    // Both options are optional; when one is absent, the manager keeps the value it had.
    if (const auto filter = options.find("distanceFilter").asDouble()) {
        locationManager_->setDistanceFilter(*filter);
    }
    if (const auto wanted = options.find("desiredAccuracy").asDouble()) {
        const int64_t metres = base::saturatingCast<int64_t>(*wanted);
        // The platform's classes: best, ten metres, a hundred, a kilometre, three kilometres.
        const double accuracy = metres < 10     ? -1
                                : metres < 100  ? 10
                                : metres < 1000 ? 100
                                : metres < 3000 ? 1000
                                                : 3000;
        locationManager_->setDesiredAccuracy(accuracy);
    }
}

void TesLocation::stopLocation(base::Array&, base::Dictionary&) {
    sequence_.check();
    if (locationStarted_ && isLocationServicesEnabled()) {
        locationManager_->stopUpdatingLocation();
        locationStarted_ = false;
    }
}

void TesLocation::didUpdateToLocation(device::LocationManager&, const device::Location& location) {
    sequence_.check();
    writeJavascript("navigator.geolocation.setLocation(" + locationJSONRepresentation(location) + ");");
}

// --- Compass

void TesLocation::headingError(const std::string& callbackId, int64_t code) {
    sequence_.check();
    writeJavascript(TesPluginResult(TesPluginResult::kOK, base::Value(base::Dictionary{{"code", base::Value(code)}}))
                        .toErrorCallbackString(callbackId));
}

// Both callers create headingData_ beforehand. Without it the status could not become starting,
// and the first reading would be dropped.
void TesLocation::startHeadingWithFilter(double degrees) {
    sequence_.check();
    locationManager_->setDelegate(std::static_pointer_cast<TesLocation>(shared_from_this()));
    locationManager_->setHeadingFilter(degrees);
    locationManager_->startUpdatingHeading();
    if (headingData_) {
        headingData_->headingStatus = TesHeadingData::kStarting;
    }
}

void TesLocation::getCurrentHeading(base::Array& arguments, base::Dictionary& options) {
    sequence_.check();
    const std::string callbackId = tesLocationCallbackId(arguments);
    if (!hasHeadingSupport()) {
        headingError(callbackId, 20);
        return;
    }
    if (!headingData_) {
        headingData_ = std::make_unique<TesHeadingData>();
    }
    // The mere presence of the option counts, whatever its value. It keeps the compass on after
    // the first reading has been handed out.
    if (!options.find("repeats").isNull()) {
        headingData_->headingRepeats = true;
    }
    headingData_->headingCallbacks.push_back(callbackId);
    // A running compass answers from the latest reading and a failed one with an error, both at
    // once. In the other states the id waits in the list for the first reading.
    if (headingData_->headingStatus == TesHeadingData::kRunning ||
        headingData_->headingStatus == TesHeadingData::kFailed) {
        returnHeadingInfo(callbackId, false);
    } else {
        startHeadingWithFilter(0.2);
    }
}

// Makes the given callback the one watch. After a failure this starts the compass again, since
// only the running state skips the start, whereas getCurrentHeading just repeats the error.
void TesLocation::watchHeadingFilter(base::Array& arguments, base::Dictionary& options) {
    sequence_.check();
    const std::string callbackId = tesLocationCallbackId(arguments);
    if (!hasHeadingSupport()) {
        headingError(callbackId, 20);
        return;
    }
    if (!headingData_) {
        headingData_ = std::make_unique<TesHeadingData>();
    }
    const double filter = options.find("filter").asDouble().value_or(0);
    if (headingData_->headingStatus == TesHeadingData::kRunning) {
        // The former watch gets a last answer with keepCallback false, which releases it. The same
        // id asking again is not released, as it stays the watch.
        if (headingData_->headingFilter && *headingData_->headingFilter != callbackId) {
            returnHeadingInfo(*headingData_->headingFilter, false);
        }
    } else {
        startHeadingWithFilter(filter);
    }
    headingData_->headingFilter = callbackId;
    // Needed when the compass was already running: that path skips startHeadingWithFilter, so the
    // new filter would otherwise not reach the manager.
    locationManager_->setHeadingFilter(filter);
}

void TesLocation::stopHeading(base::Array&, base::Dictionary&) {
    sequence_.check();
    if (!headingData_ || headingData_->headingStatus == TesHeadingData::kOff) {
        return;
    }
    if (headingData_->headingFilter) {
        const std::string watch = *headingData_->headingFilter;
        // A last answer without keepCallback tells the page that its watch has ended.
        returnHeadingInfo(watch, false);
        headingData_->headingFilter.reset();
    }
    locationManager_->stopUpdatingHeading();
    // Drops the reading, the waiting ids and the repeat flag together, so the next request begins
    // from nothing. Callers must not use headingData_ after this.
    headingData_.reset();
}

// Answers one callback according to the state: an error after a failure, the latest reading while
// running, and nothing at all in other states. keepCallback tells the page whether more answers
// will follow under this id.
void TesLocation::returnHeadingInfo(const std::string& callbackId, bool keepCallback) {
    sequence_.check();
    if (!headingData_) {
        return;
    }
    if (headingData_->headingStatus == TesHeadingData::kFailed) {
        headingError(callbackId, 0);
        return;
    }
    if (headingData_->headingStatus != TesHeadingData::kRunning || !headingData_->headingInfo) {
        return;
    }
    const device::Heading& heading = *headingData_->headingInfo;
    base::Dictionary answer{{"timestamp", base::Value(heading.timestamp.timeIntervalSince1970() * 1000)},
                            {"magneticHeading", base::Value(heading.magneticHeading)},
                            {"trueHeading", locationStarted_ ? base::Value(heading.trueHeading) : base::Value()},
                            {"headingAccuracy", base::Value(heading.headingAccuracy)}};
    TesPluginResult result(TesPluginResult::kOK, base::Value(std::move(answer)));
    result.setKeepCallbackAsBool(keepCallback);
    writeJavascript(result.toSuccessCallbackString(callbackId));
}

void TesLocation::didUpdateHeading(device::LocationManager&, const device::Heading& heading) {
    sequence_.check();
    if (!headingData_) {
        return;
    }
    headingData_->headingInfo = heading;
    if (headingData_->headingStatus == TesHeadingData::kStarting) {
        // Must come before the answers below, because returnHeadingInfo sends no reading unless
        // the state is running.
        headingData_->headingStatus = TesHeadingData::kRunning;
        // Taking the list out and clearing it means that each waiting id is answered from this
        // batch once.
        const std::vector<std::string> waiting = std::move(headingData_->headingCallbacks);
        headingData_->headingCallbacks.clear();
        for (const std::string& id : waiting) {
            returnHeadingInfo(id, false);
        }
        // Nobody wants further readings, so the compass is switched off after serving the single
        // requests.
        if (!headingData_->headingRepeats && !headingData_->headingFilter) {
            base::Array none;
            base::Dictionary noOptions;
            stopHeading(none, noOptions);
            // stopHeading has released headingData_, so going on to the lines below would use a
            // null pointer.
            return;
        }
    }
    if (headingData_->headingFilter) {
        // The watch keeps its callback, since the next reading is sent to the same id.
        returnHeadingInfo(*headingData_->headingFilter, true);
    }
    headingData_->headingStatus = TesHeadingData::kRunning;
}

void TesLocation::didFailWithError(device::LocationManager&, const device::LocationError& error) {
    sequence_.check();
    if (error.code == device::LocationError::kHeadingFailure) {
        if (headingData_ && headingData_->headingStatus == TesHeadingData::kStarting) {
            // Requests still waiting for a first reading are answered with the error, since that
            // reading will not come.
            const std::vector<std::string> waiting = std::move(headingData_->headingCallbacks);
            headingData_->headingCallbacks.clear();
            for (const std::string& id : waiting) {
                headingError(id, 0);
            }
        } else if (headingData_ && headingData_->headingFilter) {
            headingError(*headingData_->headingFilter, 0);
        }
        if (headingData_) {
            // Remembered so that a later getCurrentHeading gets an error at once and does not
            // wait.
            headingData_->headingStatus = TesHeadingData::kFailed;
        }
    } else {
        // Codes up to 2 pass unchanged and higher ones are sent as 0, so 2 stays 2 while 3 becomes
        // 0.
        setGeolocationError(error.code > 2 ? 0 : error.code, error.description);
    }
    locationManager_->stopUpdatingLocation();
    // Reached after either kind of failure. Until startLocation succeeds again, compass answers
    // carry a null true heading as well.
    locationStarted_ = false;
}
