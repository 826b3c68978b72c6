#pragma once
// Tells the server that the signed-in member likes an object ("like/addUser") or withdraws the like
// ("like/removeUser"). Callers change the local state first and do not wait for the answer; a failure changes
// nothing locally.

#include "KCCommon/KCBaseRequest.h"

#include <memory>
#include <string_view>

class KNLikeRequest : public KCBaseRequest {
public:
    static constexpr std::string_view kAddMethod = "like/addUser";
    static constexpr std::string_view kRemoveMethod = "like/removeUser";

    static std::shared_ptr<KNLikeRequest> create() { return std::make_shared<KNLikeRequest>(); }

    void addLike(std::string_view gid, std::string_view ownerId = "");
    void removeLike(std::string_view gid, std::string_view ownerId = "");

private:
    void send(std::string_view gid, std::string_view ownerId, std::string_view method);
};
