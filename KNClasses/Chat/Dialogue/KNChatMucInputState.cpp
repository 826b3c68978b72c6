/*
 * Keeps one entry per session id in a plain list that is searched from the front. Saving looks the
 * id up first, so a second save for the same session overwrites its entry instead of adding
 * another.
 */
#include "KNClasses/Chat/Dialogue/KNChatMucInputState.h"

#include "platform/base/SharedInstance.h"

std::shared_ptr<KNChatMucInputStateManager> KNChatMucInputStateManager::sharedInstance() {
    return base::SharedInstance<KNChatMucInputStateManager>::get(
        [] { return std::make_shared<KNChatMucInputStateManager>(); });
}

void KNChatMucInputStateManager::resetForTesting() {
    base::SharedInstance<KNChatMucInputStateManager>::take();
}

std::shared_ptr<KNChatMucSessionInputState>
KNChatMucInputStateManager::inputStateForSessionId(std::string_view sessionId) const {
    sequence_.check();
    for (const auto& state : states_) {
        if (state->targetId() == sessionId) {
            return state;
        }
    }
    return nullptr;
}

void KNChatMucInputStateManager::saveInputStateForSessionId(std::string_view sessionId, uint32_t inputType,
                                                            std::string text) {
    sequence_.check();
    auto state = inputStateForSessionId(sessionId);
    if (!state) {
        state = std::make_shared<KNChatMucSessionInputState>(std::string(sessionId));
        states_.push_back(state);
    }
    // The entry is changed in place, so a caller still holding the pointer from an earlier lookup
    // sees the new text and type as well.
    state->setInputText(std::move(text));
    state->setInputType(inputType);
}
