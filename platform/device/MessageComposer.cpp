#include "platform/device/MessageComposer.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace device {

namespace {

struct ComposerState {
    std::mutex mutex;
    bool canSend = true;
    MessageComposeResult result = MessageComposeResult::Sent;
    StandInLog log;
};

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

MessageComposeResult MessageComposer::compose(const std::optional<std::string>& recipient) {
    ComposerState& state = composerState();
    std::lock_guard lock(state.mutex);
    state.log.append(recipient && !recipient->empty() ? "sms " + *recipient : std::string("sms"));
    return state.result;
}

StandInLog& MessageComposer::log() {
    return composerState().log;
}

void MessageComposer::reset() {
    ComposerState& state = composerState();
    std::lock_guard lock(state.mutex);
    state.canSend = true;
    state.result = MessageComposeResult::Sent;
    state.log.clear();
}

} // namespace device
