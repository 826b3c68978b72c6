#include "KNClasses/Home/UserHome/KNUserHomeParts.h"

#include "KNClasses/Publishing/PublishingRoutes.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Shell/KSAppDelegate.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPhotosUpload.h"
#include "KCCommon/KCPostState.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/View.h"

bool KNUserHomeParts::flag(const base::Value& reply, std::string_view key) {
    const base::Value& value = reply.find(key);
    return value.asInt64().value_or(0) == 1 || value.asBool().value_or(false);
}

std::string KNUserHomeParts::headURL(const base::Value& reply) {
    std::string head(reply.find("main_url").asString().value_or(""));
    const base::Value& urls = reply.find("user_urls");
    const std::string flex(urls.find("flex_url").asString().value_or(""));
    // The image host's default figure for members without a head photo.
    if ((!flex.empty() && flex.find("/wap/figure/") != std::string::npos) || head.empty()) {
        head = std::string(urls.find("main_url").asString().value_or(head));
    }
    return head;
}

void KNUserHomeParts::collapse(const std::shared_ptr<ui::ScrollView>& back, double lock) {
    const std::weak_ptr<ui::ScrollView> weak = back;
    ui::View::animate(kCollapseSeconds,
                      base::bindWeak(weak,
                                     [lock](ui::ScrollView& view) {
                                         view.setContentOffset({0, lock});
                                     }),
                      base::bindWeak(weak, [](ui::ScrollView& view, bool) { view.setScrollEnabled(false); }));
}

void KNUserHomeParts::uploadHeader(const gfx::ImagePtr& image, int32_t itemType,
                                   std::function<void(const KCError&)> onError) {
    auto upload = std::make_shared<KCPhotosUpload>();
    upload->postState()->setItemType(itemType);
    upload->postState()->setTitle("上传头像 ");
    upload->setDidFinishUploadPhoto([](const base::Value&) { KCMainUser::getInstance()->loadInfo(); });
    upload->setOnError(std::move(onError));
    upload->uploadPhoto(image, base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())}},
                        "photos/uploadHead");
}

void KNUserHomeParts::openPlaceList(const std::shared_ptr<KNPoiListDelegate>& home) {
    KNActionLogManager::getInstance()->addAnActionWithHtf("10310");
    const auto places = HomeRoutes::makePlaceList(home);
    if (const auto app = KSAppDelegate::shared(); app && places) {
        app->presentModelViewController(places, nullptr, PublishingRoutes::kSlideAnimation);
    }
}

void KNUserHomeParts::checkInAt(const base::Value& place, const std::shared_ptr<KSModelViewDelegate>& home) {
    const auto app = KSAppDelegate::shared();
    if (place.isNull() || !app) {
        return;
    }
    const auto publisher = PublishingRoutes::kPublisher.make(
        {PublishingRoutes::kCheckIn, place.isDictionary() ? place.asDictionary() : base::Dictionary()});
    if (!publisher) {
        return;
    }
    // The place list gives way to the publisher.
    app->setModelViewControllers({publisher}, {home}, PublishingRoutes::kSlideAnimation);
}

std::shared_ptr<KNCatalogHeaderView> KNUserHomeParts::headTouchLayer(bool ownHome,
                                                                     std::weak_ptr<KNCatalogHeaderViewDelegate> home) {
    auto layer = std::make_shared<KNCatalogHeaderView>(gfx::Rect(0, 0, 70, 70));
    layer->setTag(ownHome ? kOwnHeadTouchTag : kOtherHeadTouchTag);
    layer->setBackgroundColor(gfx::Color::clearColor());
    layer->setHeadDelegate(std::move(home));
    return layer;
}

void KNUserHomeParts::shadeHead(KNCatalogHeaderView& layer) {
    auto shade = ui::View::create(layer.bounds());
    shade->setTag(kHeadShadeTag);
    shade->setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
    shade->setUserInteractionEnabled(false);
    layer.addSubview(shade);
}

void KNUserHomeParts::unshadeHead(KNCatalogHeaderView& layer) {
    while (const auto shade = layer.viewWithTag(kHeadShadeTag)) {
        shade->removeFromSuperview();
    }
}
