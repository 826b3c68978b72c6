#pragma once
// Shaking, face to face: the detector that turns accelerometer samples into shakes (any one axis beyond 1.3 g,
// either way; ten samples a second, each at most one shake, no debouncing) and the record of the person a card
// shows, filled from the shake service's match or add-result reply, or from the signed-in member.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/device/MotionManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KNMotionShakeManager;

class KNMotionShakeDelegate {
public:
    virtual ~KNMotionShakeDelegate() = default;
    virtual void didShake(KNMotionShakeManager& manager) = 0;
};

class KNMotionShakeManager {
public:
    static constexpr double kThreshold = 1.3;
    static constexpr double kUpdateInterval = 0.1;

    KNMotionShakeManager() : motionManager_(device::MotionManager::create()) {}
    ~KNMotionShakeManager() { stop(); }

    // Samples on the main queue; nothing on a phone without an accelerometer.
    void start();
    void stop();
    void checkShack(const device::Acceleration& acceleration);

    void setShakeDelegate(std::weak_ptr<KNMotionShakeDelegate> delegate) { shakeDelegate_ = std::move(delegate); }
    const std::shared_ptr<device::MotionManager>& motionManager() const { return motionManager_; }

private:
    std::shared_ptr<device::MotionManager> motionManager_;
    std::weak_ptr<KNMotionShakeDelegate> shakeDelegate_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    base::SequenceChecker sequence_;
};

struct KNMotionShakeData {
    std::string headURL;
    std::string networkName;
    std::string userName;
    int64_t uid = 0;
    std::string phoneNum;
    std::string schoolInfo;
    std::string workPlace;
    std::optional<std::string> homeTown;
    bool onLine = false;
    bool isFriend = false;
    bool isFocus = false;

    // The matched user of a match or add-result reply.
    static KNMotionShakeData fromReply(const base::Value& reply);
    // The signed-in member's own card.
    static KNMotionShakeData fromMainUser();
};
