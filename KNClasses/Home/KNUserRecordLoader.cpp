/*
 * Answers the member layer's two loading calls by starting one request for each and repacking its
 * reply into the result struct that the caller's success callback takes. Nothing is kept between
 * calls, so several loads can run side by side.
 */
#include "KNClasses/Home/KNUserRecordLoader.h"

#include "KCCommon/KCProfileGetInfoRequest.h"
#include "KCCommon/KCUserGetInfoRequest.h"

void KNUserRecordLoader::install() {
    KCUserLoader::install(std::make_shared<KNUserRecordLoader>());
}

void KNUserRecordLoader::getUserInfo(const std::string& uid, int32_t type, Success<UserInfo> success, Failure failure) {
    // The call holds the request until it has answered.
    auto request = std::make_shared<KCUserGetInfoRequest>();
    request->setOnGetUserInfoSuccess([success = std::move(success)](const std::shared_ptr<KCUserInfo>& info) {
        success(UserInfo{info, info->headURL()});
    });
    // Failures pass through unchanged. Both handlers are in place before the request starts, so no
    // answer can arrive without a receiver.
    request->setOnError(std::move(failure));
    request->getUserInfoForUid(uid, type);
}

void KNUserRecordLoader::getProfileInfo(const std::string& uid, int32_t type, Success<ProfileInfo> success,
                                        Failure failure) {
    auto request = std::make_shared<KCProfileGetInfoRequest>();
    request->setOnGetProfileInfoSuccess([success = std::move(success)](const std::shared_ptr<KCProfileInfo>& info) {
        success(ProfileInfo{info, info->tinyURL(), info->mainURL(), info->userName()});
    });
    request->setOnError(std::move(failure));
    request->getProfileInfoForUid(uid, type);
}
