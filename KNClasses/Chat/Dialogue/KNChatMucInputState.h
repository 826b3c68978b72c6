#pragma once
// The unsent input of a conversation: the input bar's mode and text, kept in memory per session while the
// app runs, so leaving a conversation and coming back finds the text as it was. Cleared at sign-out.
//
// The states are values the manager hands out; the manager keeps them on the main thread and checks it there.

#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KNChatMucInputState {
public:
    virtual ~KNChatMucInputState() = default;
    // The input bar's mode (0 text, 1 voice).
    uint32_t inputType() const { return inputType_; }
    void setInputType(uint32_t type) { inputType_ = type; }
    const std::string& inputText() const { return inputText_; }
    void setInputText(std::string text) { inputText_ = std::move(text); }

private:
    uint32_t inputType_ = 0;
    std::string inputText_;
};

class KNChatMucSessionInputState : public KNChatMucInputState {
public:
    explicit KNChatMucSessionInputState(std::string targetId) : targetId_(std::move(targetId)) {}
    const std::string& targetId() const { return targetId_; }

private:
    std::string targetId_;
};

class KNChatMucInputStateManager {
public:
    static std::shared_ptr<KNChatMucInputStateManager> sharedInstance();
    static void resetForTesting();

    // The saved state of the session, or nullptr.
    std::shared_ptr<KNChatMucSessionInputState> inputStateForSessionId(std::string_view sessionId) const;
    void saveInputStateForSessionId(std::string_view sessionId, uint32_t inputType, std::string text);
    void clear() { states_.clear(); }

private:
    std::vector<std::shared_ptr<KNChatMucSessionInputState>> states_;
    base::SequenceChecker sequence_;
};
