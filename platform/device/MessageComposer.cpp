/*
 * Records composed text messages and mails instead of sending them, and answers with a result set
 * beforehand. Texts and mail have separate process-wide states of the same shape, each with its
 * own mutex. A compose call logs a line, keeps a copy of the content as the last one and returns
 * the current result, all under the lock, so the log and the last message agree. The result stays
 * in force for later calls until it is set again or reset.
 */
#include "platform/device/MessageComposer.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace device {

namespace {

// `result` only decides what compose returns: a message that ends as cancelled or failed is logged
// and kept in `last` just the same.
struct ComposerState {
    std::mutex mutex;
    bool canSend = true;
    MessageComposeResult result = MessageComposeResult::Sent;
    std::optional<MessageComposer::Message> last;
    StandInLog log;
};

// Kept apart from the text-message state, so setting or resetting one leaves the other alone; the
// result enums differ too, with Sent being 1 there and 2 here.
struct MailState {
    std::mutex mutex;
    bool canSend = true;
    MailComposeResult result = MailComposeResult::Sent;
    std::optional<MailComposer::Mail> last;
    StandInLog log;
};

// The registered reset takes the state's mutex, which is not recursive, so the resets must not be
// run while holding it.
MailState& mailState() {
    static base::NoDestructor<MailState> state;
    static const base::ResetRegistry::Registration reset("device::MailComposer", [] { MailComposer::reset(); });
    return *state;
}

// The comma depends on the line so far, not on the position: "a" and "b" give "a,b", an empty list
// gives an empty line, and an empty first part leaves no leading comma.
std::string joined(const std::vector<std::string>& parts) {
    std::string line;
    for (const std::string& part : parts) {
        line += (line.empty() ? "" : ",") + part;
    }
    return line;
}

ComposerState& composerState() {
    static base::NoDestructor<ComposerState> state;
    static const base::ResetRegistry::Registration reset("device::MessageComposer", [] { MessageComposer::reset(); });
    return *state;
}

} // namespace

bool MessageComposer::canSendText() {
    ComposerState& state = composerState();
    std::lock_guard lock(state.mutex);
    return state.canSend;
}

void MessageComposer::setCanSendText(bool can) {
    ComposerState& state = composerState();
    std::lock_guard lock(state.mutex);
    state.canSend = can;
}

void MessageComposer::setResult(MessageComposeResult result) {
    ComposerState& state = composerState();
    std::lock_guard lock(state.mutex);
    state.result = result;
}

// An empty recipient counts as none, so it is kept as an empty list and logged as plain "sms". No
// lock is taken here, because the overload it calls locks the same mutex.
MessageComposeResult MessageComposer::compose(const std::optional<std::string>& recipient) {
    std::vector<std::string> recipients;
    if (recipient && !recipient->empty()) {
        recipients.push_back(*recipient);
    }
    return compose(recipients, std::string());
}

// `canSend` is not consulted: after setCanSendText(false) a message is still recorded and ends
// with the set result.
MessageComposeResult MessageComposer::compose(const std::vector<std::string>& recipients, const std::string& body) {
    ComposerState& state = composerState();
    std::lock_guard lock(state.mutex);
    const std::string to = joined(recipients);
    state.log.append(to.empty() ? std::string("sms") : "sms " + to);
    state.last = Message{recipients, body};
    return state.result;
}

std::optional<MessageComposer::Message> MessageComposer::lastMessage() {
    ComposerState& state = composerState();
    std::lock_guard lock(state.mutex);
    // Returned as a copy made under the lock, so a later compose or reset does not change what the
    // caller holds.
    return state.last;
}

StandInLog& MessageComposer::log() {
    return composerState().log;
}

void MessageComposer::reset() {
    ComposerState& state = composerState();
    std::lock_guard lock(state.mutex);
    state.canSend = true;
    state.result = MessageComposeResult::Sent;
    state.last.reset();
    state.log.clear();
}

bool MailComposer::canSendMail() {
    MailState& state = mailState();
    std::lock_guard lock(state.mutex);
    return state.canSend;
}

void MailComposer::setCanSendMail(bool can) {
    MailState& state = mailState();
    std::lock_guard lock(state.mutex);
    state.canSend = can;
}

void MailComposer::setResult(MailComposeResult result) {
    MailState& state = mailState();
    std::lock_guard lock(state.mutex);
    state.result = result;
}

MailComposeResult MailComposer::compose(const std::vector<std::string>& recipients, const std::string& subject,
                                        const std::string& body) {
    MailState& state = mailState();
    std::lock_guard lock(state.mutex);
    const std::string to = joined(recipients);
    // Missing parts leave no extra space: recipients "a" and "b" with subject "Hi" give "mail a,b
    // Hi", without recipients "mail Hi", and with neither "mail". The body is not logged and is
    // found only through lastMail.
    state.log.append("mail" + (to.empty() ? std::string() : " " + to) + (subject.empty() ? "" : " " + subject));
    state.last = Mail{recipients, subject, body};
    return state.result;
}

std::optional<MailComposer::Mail> MailComposer::lastMail() {
    MailState& state = mailState();
    std::lock_guard lock(state.mutex);
    return state.last;
}

StandInLog& MailComposer::log() {
    return mailState().log;
}

void MailComposer::reset() {
    MailState& state = mailState();
    std::lock_guard lock(state.mutex);
    state.canSend = true;
    state.result = MailComposeResult::Sent;
    state.last.reset();
    state.log.clear();
}

} // namespace device
