#pragma once
// The stand-in of the device's local-notification scheduler: the notifications the client scheduled, what it
// presented and cancelled (in the log), and which ones are due at a given time. Thread-safe.

#include "platform/device/LocalNotification.h"
#include "platform/device/StandInLog.h"

#include <optional>
#include <vector>

namespace device {

class LocalNotificationCenter {
public:
    static void schedule(const LocalNotification& notification);
    // Logged as presented; not kept.
    static void presentNow(const LocalNotification& notification);
    // Removes every scheduled notification equal to it.
    static void cancel(const LocalNotification& notification);
    static void cancelAll();
    static std::vector<LocalNotification> scheduled();
    // Takes out the notifications due at `now` (seconds since 1970), in fire order. A repeating one stays,
    // moved to its next fire date.
    static std::vector<LocalNotification> takeDue(double now);
    // The earliest fire date among the scheduled ones (a missing date counts as `now`), or nothing.
    static std::optional<double> nextFireDate(double now);
    // Logs that a due notification was shown to the user (the application was not active).
    static void shown(const LocalNotification& notification);

    static StandInLog& log();
    static void reset();
};

} // namespace device
