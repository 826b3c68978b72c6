#pragma once
// The stand-in of the push-notification service: registration for remote notification types and the token
// (or error) it answers with. A run sets what registration yields (setRegistrationResult); by default it gives
// a fixed 32-byte token. The enabled types are the profile's, or what the last registration asked for when
// the profile allows every type.
//
// Delivery: the push server hands the phone a payload (deliver, from any thread; nothing reaches a phone that
// is not registered). The application takes what was delivered on its main run loop (the observer tells it);
// a push that finds it not active waits in the notification centre (shown) until the member opens it or the
// badge is cleared.

#include "platform/base/Value.h"
#include "platform/device/DeviceProfile.h"
#include "platform/device/StandInLog.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace device {

class PushService {
public:
    // A token, or the text of an error.
    using Result = std::variant<base::Bytes, std::string>;

    // Logs "register <types>" and gives the result of this run.
    static Result registerForTypes(uint32_t types);
    static void unregister();
    // Types the user allows: the registered ones the profile enables (0 when unregistered).
    static uint32_t enabledTypes();
    static bool isRegistered();

    // False (and logged as "dropped") when the phone is not registered.
    static bool deliver(base::Value payload);
    // Called on the delivering thread after each delivery.
    static void setDeliveryObserver(std::function<void()> observer);
    static std::vector<base::Value> takeDelivered();
    // The notification centre: shown pushes, oldest first.
    static void show(base::Value payload);
    static std::vector<base::Value> shown();
    static std::optional<base::Value> takeNewestShown();
    static void clearShown();

    static void setRegistrationResult(Result result);
    static base::Bytes defaultToken();
    static StandInLog& log();
    // Back to the default result, unregistered, nothing delivered or shown, no observer, an empty log.
    static void reset();
};

} // namespace device
