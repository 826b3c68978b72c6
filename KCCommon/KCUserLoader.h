#pragma once
// What the person record (KCUser::loadInfo) asks of the requests for a member's details and profile
// summary ("user/getInfo", "profile/getInfo"). Those requests and their records belong to the user home
// feature, above this layer; the feature installs its loader at start (KNUserRecordLoader::install()).
//
// Main thread. Without an installed loader, loading a user fails at once.

#include "KCCommon/KCError.h"
#include "KCCommon/KCHookSlot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class KCUserInfo;
class KCProfileInfo;

class KCUserLoader : public KCHookSlot<KCUserLoader> {
public:
    // A member's details as the user record takes them over.
    struct UserInfo {
        std::shared_ptr<KCUserInfo> record;
        std::optional<std::string> headURL;
    };
    struct ProfileInfo {
        std::shared_ptr<KCProfileInfo> record;
        std::optional<std::string> tinyURL;
        std::optional<std::string> mainURL;
        std::optional<std::string> userName;
    };
    template <class T> using Success = std::function<void(const T& result)>;
    using Failure = std::function<void(const KCError& error)>;

    virtual ~KCUserLoader() = default;

    // "user/getInfo" for the uid text (nothing sent for an empty one) and the type mask; exactly one callback.
    virtual void getUserInfo(const std::string& uid, int32_t type, Success<UserInfo> success, Failure failure) = 0;
    // "profile/getInfo", the same way.
    virtual void getProfileInfo(const std::string& uid, int32_t type, Success<ProfileInfo> success,
                                Failure failure) = 0;
};
