#pragma once
// The push server of the stand-in: payloads for members, as the push service would carry them to the phone.
// The chat host posts one when a one-to-one message reaches a member whose chat presence is in the background;
// a test posts its own. The process that plays the phone (the client program, a launch test) sets the
// delivery, which receives each payload as it is posted; until then they wait. Thread-safe; the delivery is
// called on the posting thread, outside the lock.

#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

class PushQueue {
public:
    using Delivery = std::function<void(uint64_t uid, const base::Value& payload)>;

    void post(uint64_t uid, base::Value payload);
    // Hands over what waited, then every later payload. Empty: payloads wait again.
    void setDelivery(Delivery delivery);
    size_t waiting() const;
    // Every payload posted, in order, with its member.
    std::vector<std::pair<uint64_t, base::Value>> posted() const;

    // The payload of a chat message from the member, opening that conversation ("006").
    static base::Value chatPayload(uint64_t from, std::string_view senderName);

private:
    mutable std::mutex mutex_;
    Delivery delivery_;
    std::vector<std::pair<uint64_t, base::Value>> waiting_;
    std::vector<std::pair<uint64_t, base::Value>> posted_;
};

} // namespace server
