#pragma once
// One object's registration with the skin manager, from register() until this member goes with its owner. It
// remembers the manager it registered with, so that an owner going away never makes a manager just to leave it.
//
// Main thread only.

#include "core/Skin/KCResChangeSkinProtocol.h"
#include "platform/base/SequenceChecker.h"

#include <memory>

class KCResManager;

class KNSkinRegistration {
public:
    KNSkinRegistration() = default;
    ~KNSkinRegistration();
    KNSkinRegistration(const KNSkinRegistration&) = delete;
    KNSkinRegistration& operator=(const KNSkinRegistration&) = delete;

    // Registers the object unless it is registered already; nothing for an object that is not alive.
    void registerObject(const std::weak_ptr<KCResChangeSkinProtocol>& object);
    bool isRegistered() const { return identity_ != nullptr; }

private:
    std::weak_ptr<KCResManager> manager_;
    const KCResChangeSkinProtocol* identity_ = nullptr;
    base::SequenceChecker sequence_;
};
