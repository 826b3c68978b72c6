#pragma once
// The stand-in of the platform's text-message composer: whether the device can send texts at all, and what
// the member does with a composed message. A run (or test) picks the result the next messages end with; by
// default they are sent. Every message is logged ("sms <recipient>", "sms" without one). Thread-safe.

#include "platform/device/StandInLog.h"

#include <optional>
#include <string>

namespace device {

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposer {
public:
    static bool canSendText();
    static void setCanSendText(bool can);
    // The result of the messages composed from now on.
    static void setResult(MessageComposeResult result);
    // The member writes to the recipient (none: the member types one) and ends as the run picked.
    static MessageComposeResult compose(const std::optional<std::string>& recipient);

    static StandInLog& log();
    // Can send, every message sent, an empty log.
    static void reset();
};

} // namespace device
