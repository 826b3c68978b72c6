#pragma once
// Stand-ins for what the system shows on the client's behalf: the number on the application icon and the
// network-activity spinner in the status bar. Each change is logged ("badge 3", "network on"). Thread-safe.

#include "platform/device/StandInLog.h"

namespace device {

class SystemIndicators {
public:
    static int iconBadgeNumber();
    static void setIconBadgeNumber(int number);
    static bool networkActivityVisible();
    static void setNetworkActivityVisible(bool visible);

    static StandInLog& log();
    static void reset();
};

} // namespace device
