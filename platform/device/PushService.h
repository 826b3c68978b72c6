#pragma once
// The stand-in of the push-notification service: registration for remote notification types and the token
// (or error) it answers with. A run sets what registration yields (setRegistrationResult); by default it gives
// a fixed 32-byte token. The enabled types are the profile's, or what the last registration asked for when
// the profile allows every type.

#include "platform/base/Value.h"
#include "platform/device/DeviceProfile.h"
#include "platform/device/StandInLog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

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

    static void setRegistrationResult(Result result);
    static base::Bytes defaultToken();
    static StandInLog& log();
    // Back to the default result, unregistered, an empty log.
    static void reset();
};

} // namespace device
