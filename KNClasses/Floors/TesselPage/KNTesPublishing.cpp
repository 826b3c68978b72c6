/*
 * Holds the publishing steps shared by page and native callers, with signedIn as the gate for
 * collecting and for the full-screen publisher. A failed gate posts the login notification and the
 * action ends there; nothing here resumes it after a sign-in.
 */
#include "KNClasses/Floors/TesselPage/KNTesPublishing.h"

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/NotificationCenter.h"

bool KNTesPublishing::signedIn() {
    const auto user = KCMainUser::sharedInstance();
    if (user && user->checkLoginInfo()) {
        return true;
    }
    base::NotificationCenter::defaultCenter().post(kNotificationShowActionLogin);
    return false;
}

void KNTesPublishing::collect(const base::Dictionary& options) {
    if (!signedIn()) {
        return;
    }
    // The presence of f_share decides, not its value: 0 or an empty string still selects the site
    // favourites.
    if (!options.find("f_share").isNull()) {
        KNPublisherViewController::publishSiteFavorites(options);
    } else {
        KNPublisherViewController::publishFavorites(options);
    }
}

void KNTesPublishing::countPublisherType(int64_t type) {
    // Other kinds are not counted, so the last arm of the nested choice can only mean 12.
    if (type == 2 || type == 11 || type == 12) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf(type == 2 ? "12001" : type == 11 ? "12029" : "12030");
    }
}

std::shared_ptr<KNPublisherViewController>
KNTesPublishing::presentBigPublisher(const base::Value& options, std::weak_ptr<KNPublishRequestProto> requestDelegate,
                                     const std::optional<std::string>& defaultText) {
    const auto delegate = KSAppDelegate::sharedInstance();
    // The test for an open publisher comes first, so a call made while one shows doesn't also post
    // a login request.
    if ((delegate && delegate->isPublishShow()) || !signedIn()) {
        return nullptr;
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(options);
    // The options, request delegate and default text are all set before the publisher is
    // presented.
    publisher->setRequestDelegate(std::move(requestDelegate));
    if (defaultText && !defaultText->empty()) {
        publisher->setPublishDefaultText(*defaultText);
    }
    if (delegate) {
        delegate->presentModelViewController(publisher, 1);
    }
    return publisher;
}
