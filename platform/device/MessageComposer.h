#pragma once
// The stand-ins of the platform's text-message and mail composers: whether the device can send texts or mail at
// all, and what the member does with a composed message. A run (or test) picks the result the next messages
// end with; by default they are sent. Every message is logged ("sms <recipients>", "sms" without any; "mail
// <recipients> <subject>") and the last one kept with its text. Thread-safe.

#include "platform/device/StandInLog.h"

#include <optional>
#include <string>
#include <vector>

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
    // The same to several recipients (none: the member types them) with the text filled in.
    static MessageComposeResult compose(const std::vector<std::string>& recipients, const std::string& body);
    struct Message {
        std::vector<std::string> recipients;
        std::string body;
    };
    // The last message composed; nothing since the reset.
    static std::optional<Message> lastMessage();

    static StandInLog& log();
    // Can send, every message sent, an empty log.
    static void reset();
};

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MailComposer {
public:
    static bool canSendMail();
    static void setCanSendMail(bool can);
    static void setResult(MailComposeResult result);
    // The member writes the mail with the fields filled in and ends as the run picked.
    static MailComposeResult compose(const std::vector<std::string>& recipients, const std::string& subject,
                                     const std::string& body);
    struct Mail {
        std::vector<std::string> recipients;
        std::string subject;
        std::string body;
    };
    static std::optional<Mail> lastMail();

    static StandInLog& log();
    // Can send, every mail sent, an empty log.
    static void reset();
};

} // namespace device
