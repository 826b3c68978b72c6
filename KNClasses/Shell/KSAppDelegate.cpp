/*
 * Connects the delegate to the network engine's indicator query and to the foreground
 * notification. Both callbacks hold it weakly, so neither registration keeps it alive.
 */
#include "KNClasses/Shell/KSAppDelegate.h"

#include "KCCommon/NetvaneEngine.h"
#include "core/KCConfig.h"

#include "platform/base/Lifecycle.h"

KSAppDelegate::KSAppDelegate(Token) {}

std::shared_ptr<KSAppDelegate> KSAppDelegate::create() {
    auto delegate = std::make_shared<KSAppDelegate>(Token{});
    std::weak_ptr<KSAppDelegate> weak = delegate;
    NetvaneEngine::setNetworkIndicatorDisabledSource([weak] {
        // Once the delegate is gone the answer is false, so the indicator is no longer held off.
        auto self = weak.lock();
        return self && self->isDisableNetWorkIndicator();
    });
    delegate->foregroundObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationWillEnterForegroundNotification, [weak](const base::Notification&) {
            if (auto self = weak.lock()) {
                self->applicationWillEnterForeground();
            }
        });
    return delegate;
}

void KSAppDelegate::applicationWillEnterForeground() {
    KCConfig::globalConfig()->buildApiUrl();
}
