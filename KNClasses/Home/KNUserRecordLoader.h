#pragma once
// Loads a person record's details and profile summary for KCUser::loadInfo with the member requests of this
// feature. The application installs it at launch.

#include "KCCommon/KCUserLoader.h"

class KNUserRecordLoader final : public KCUserLoader {
public:
    // Makes this the loader of every KCUser.
    static void install();

    void getUserInfo(const std::string& uid, int32_t type, Success<UserInfo> success, Failure failure) override;
    void getProfileInfo(const std::string& uid, int32_t type, Success<ProfileInfo> success, Failure failure) override;
};
