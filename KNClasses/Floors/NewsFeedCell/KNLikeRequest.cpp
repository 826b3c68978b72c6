/*
 * Sends a like or its withdrawal as one query with the session key, the object's id and the
 * owner's id; the two calls differ only in the method name, and an omitted owner goes as an empty
 * string.
 */
#include "KNClasses/Floors/NewsFeedCell/KNLikeRequest.h"

#include "KCCommon/KCMainUser.h"

void KNLikeRequest::addLike(std::string_view gid, std::string_view ownerId) {
    send(gid, ownerId, kAddMethod);
}

void KNLikeRequest::removeLike(std::string_view gid, std::string_view ownerId) {
    send(gid, ownerId, kRemoveMethod);
}

void KNLikeRequest::send(std::string_view gid, std::string_view ownerId, std::string_view method) {
    sendQuery(base::Dictionary{{"session_key", KCMainUser::sharedInstance()->sessionKey()},
                               {"gid_str", std::string(gid)},
                               {"owner_id", std::string(ownerId)}},
              method);
}
