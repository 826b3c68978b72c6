/*
 * Fills a new request from the current identity and configuration; without a user id it carries
 * "0", and mediaSource starts empty, not unset.
 */
#include "KCCommon/SocketCenter/Socket/KSNetRequestObject.h"

#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"

KSNetRequestObject::KSNetRequestObject()
    : userId_(std::to_string(KCMainUser::sharedInstance()->identity()->userId.value_or(0))),
      urlPath_("http://" + KCConfig::globalConfig()->talkServerAddr() + "/send"), mediaSource_(std::string()) {}
