#include "server/chat/PushQueue.h"

#include <string>

namespace server {

void PushQueue::post(uint64_t uid, base::Value payload) {
    Delivery delivery;
    {
        std::lock_guard lock(mutex_);
        posted_.emplace_back(uid, payload);
        if (!delivery_) {
            waiting_.emplace_back(uid, std::move(payload));
            return;
        }
        delivery = delivery_;
    }
    delivery(uid, payload);
}

void PushQueue::setDelivery(Delivery delivery) {
    std::vector<std::pair<uint64_t, base::Value>> waited;
    {
        std::lock_guard lock(mutex_);
        delivery_ = delivery;
        if (delivery_) {
            waited.swap(waiting_);
        }
    }
    for (const auto& [uid, payload] : waited) {
        delivery(uid, payload);
    }
}

size_t PushQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

std::vector<std::pair<uint64_t, base::Value>> PushQueue::posted() const {
    std::lock_guard lock(mutex_);
    return posted_;
}

base::Value PushQueue::chatPayload(uint64_t from, std::string_view senderName) {
    const std::string alert = senderName.empty() ? std::string("你收到一条新消息") : std::string(senderName) + "发来一条消息";
    return base::Value(base::Dictionary{
        {"type", base::Value("006")},
        {"fromId", base::Value(std::to_string(from))},
        {"chatType", base::Value("1")},
        {"aps", base::Value(base::Dictionary{{"alert", base::Value(alert)},
                                             {"badge", base::Value(int64_t{1})},
                                             {"sound", base::Value("default")}})}});
}

} // namespace server
