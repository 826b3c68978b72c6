/*
 * Turns accelerometer samples into shake calls on a delegate, and builds the record that a
 * person's card shows. start() subscribes to the samples, each valid one goes through
 * checkShack(), and one beyond the threshold reaches the delegate at once. The record is filled
 * either from a server reply or from the signed-in member's stored data, and both ways ask
 * KCDataPersistenceAssistant for a part of it.
 */
#include "KNClasses/Places/KNMotionShakeManager.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCProfileInfo.h"
#include "KCCommon/KCUserInfo.h"

#include <cmath>

void KNMotionShakeManager::start() {
    sequence_.check();
    if (!motionManager_) {
        motionManager_ = device::MotionManager::create();
    }
    if (!motionManager_->isAccelerometerAvailable()) {
        return;
    }
    motionManager_->setAccelerometerUpdateInterval(kUpdateInterval);
    // The callback carries a weak copy of alive_, which dies with the manager. A sample still
    // queued on the main queue after that finds the token expired and does not touch this.
    std::weak_ptr<bool> alive = alive_;
    motionManager_->startAccelerometerUpdates(base::mainQueue(),
                                              [this, alive](const std::optional<device::Acceleration>& sample,
                                                            const std::optional<device::MotionError>& error) {
                                                  if (!alive.expired() && sample && !error) {
                                                      checkShack(*sample);
                                                  }
                                              });
}

void KNMotionShakeManager::stop() {
    sequence_.check();
    if (motionManager_) {
        motionManager_->stopAccelerometerUpdates();
    }
}

void KNMotionShakeManager::checkShack(const device::Acceleration& acceleration) {
    sequence_.check();
    // Each axis is tested alone, not the length of the vector: (1, 1, 1) is no shake although its
    // length is about 1.73, while (0, -1.4, 0) is one.
    const bool shaken = std::fabs(acceleration.x) > kThreshold || std::fabs(acceleration.y) > kThreshold ||
                        std::fabs(acceleration.z) > kThreshold;
    if (const auto delegate = shakeDelegate_.lock(); shaken && delegate) {
        delegate->didShake(*this);
    }
}

namespace {

std::string textOr(const base::Value& value, std::string fallback = {}) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    return fallback;
}

} // namespace

KNMotionShakeData KNMotionShakeData::fromReply(const base::Value& reply) {
    KNMotionShakeData data;
    data.userName = textOr(reply.find("user_name"));
    data.uid = reply.find("user_id").asInt64().value_or(0);
    // An id sent as text, such as "123", gives no integer above and is parsed here; a missing or
    // non-numeric one ends as 0.
    if (data.uid == 0) {
        data.uid = std::strtoll(textOr(reply.find("user_id")).c_str(), nullptr, 10);
    }
    data.headURL = textOr(reply.find("head_url"));
    data.networkName = textOr(reply.find("network"));
    data.phoneNum = textOr(reply.find("phone_num"));
    data.schoolInfo = textOr(reply.find("school_info"));
    data.workPlace = textOr(reply.find("work_place"));
    const base::Value& friendFlag = reply.find("isfriend");
    data.isFriend = friendFlag.asBool().value_or(friendFlag.asInt64().value_or(0) != 0);
    // Not part of the reply: it is looked up by uid, so the id has to be settled first.
    data.isFocus = KCDataPersistenceAssistant::isFocusFriend(data.uid);
    return data;
}

KNMotionShakeData KNMotionShakeData::fromMainUser() {
    const auto user = KCMainUser::sharedInstance();
    KNMotionShakeData data;
    data.userName = user->userName().value_or("");
    data.uid = user->userId().value_or(0);
    // The network name is the fallback for these three fields; the steps below overwrite each one
    // for which the user info has something better.
    const std::string network = user->networkName().value_or("");
    data.phoneNum = network;
    data.schoolInfo = network;
    data.workPlace = network;
    if (const auto& profile = user->profileInfo()) {
        data.networkName = textOr(profile->network());
    }
    const auto& info = user->userInfo();
    if (!info) {
        return data;
    }
    data.headURL = info->headURL().value_or("");
    if (const auto& main = info->mainURL(); main && !main->empty()) {
        data.headURL = *main;
    }
    if (const auto mobile = info->bindedMobile().asString()) {
        data.phoneNum = std::string(*mobile);
    } else if (const auto number = info->bindedMobile().asInt64()) {
        data.phoneNum = std::to_string(*number);
    }
    if (!info->universityList().empty()) {
        data.schoolInfo = textOr(info->universityList().back().universityName());
    }
    if (!info->workplaceList().empty()) {
        data.workPlace = textOr(info->workplaceList().back().workplaceName());
    }
    // The own card says what the menu says of the member (their network), not a job left long ago.
    if (const auto shown = KCDataPersistenceAssistant::getSchoolName().asString(); shown && !shown->empty()) {
        data.workPlace.clear();
        data.schoolInfo = std::string(*shown);
    }
    const auto& home = info->hometownInfo();
    if (!home.userHomeProvince().isNull() || !home.userHomeCity().isNull()) {
        const std::string province = textOr(home.userHomeProvince());
        const std::string city = textOr(home.userHomeCity());
        // "Hunan" and "Changsha" give "Hunan Changsha", a city alone stands bare, and a province
        // alone keeps a trailing space. With both values null homeTown stays unset.
        data.homeTown = province.empty() ? city : (city.empty() ? province + " " : province + " " + city);
    }
    return data;
}
