#pragma once
// The stand-in of the push-notification service: registration for remote notification types and the token
// (or error) it answers with. A run sets what registration yields (setRegistrationResult); by default it gives
// the device's own 32-byte token, made once and kept in the data folder, so that two clients on one server have
// two phones. The enabled types are the profile's, or what the last registration asked for when the profile
// allows every type.
//
// Delivery: the push channel hands the phone a payload (deliver, from any thread; nothing reaches a phone that
// is not registered). The application takes what was delivered on its main run loop (the observer tells it);
// a push that finds it not active waits in the notification centre (shown, each under an id of its own) until
// the member opens it or the badge is cleared; whoever presents the centre (a banner, the desktop's
// notifications) hears of every change.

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
    // The token of the registration in force; none when unregistered. As text: two lower-case hexadecimal digits a
    // byte, the form push servers know the phone by ("" when unregistered).
    static std::optional<base::Bytes> token();
    static std::string tokenText();
    // Called on the registering thread after each registration and unregistration.
    static void setRegistrationObserver(std::function<void()> observer);
    // Types the user allows: the registered ones the profile enables (0 when unregistered).
    static uint32_t enabledTypes();
    static bool isRegistered();

    // False (and logged as "dropped") when the phone is not registered.
    static bool deliver(base::Value payload);
    // Called on the delivering thread after each delivery.
    static void setDeliveryObserver(std::function<void()> observer);
    static std::vector<base::Value> takeDelivered();
    // The notification centre: shown pushes, oldest first, each with its id.
    struct Shown {
        uint64_t id = 0;
        base::Value payload;
    };
    static uint64_t show(base::Value payload);
    static std::vector<base::Value> shown();
    static std::vector<Shown> shownEntries();
    static std::optional<base::Value> takeNewestShown();
    // The shown push of that id, taken out of the centre; none when it is gone.
    static std::optional<base::Value> takeShown(uint64_t id);
    static void clearShown();
    // Called on the changing thread after a push is shown, taken or cleared.
    static void setShownObserver(std::function<void()> observer);

    static void setRegistrationResult(Result result);
    // This device's token: read from the data folder, or made and kept there the first time.
    static base::Bytes defaultToken();
    static StandInLog& log();
    // Back to the default result, unregistered, nothing delivered or shown, no observers, an empty log.
    static void reset();
};

} // namespace device
