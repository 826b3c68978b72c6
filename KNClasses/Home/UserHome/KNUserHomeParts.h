#pragma once
// What both member homes read and do alike: the profile summary's flags and head picture, the head's touch layer
// with its press shade, the header sliding
// up to its collapsed place, the upload of a new own head photo, and the check-in through the place list.
//
// Main thread only.

#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Shell/KSModalViewStack.h"
#include "KNClasses/Shell/Main/KNCatalogHeaderView.h"

#include "KCCommon/KCError.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct KNUserHomeParts {
    static constexpr double kCollapseSeconds = 0.4;
    // The head photo's touch layer on the own home and on another member's, and its shade while pressed.
    static constexpr int kOwnHeadTouchTag = 100041;
    static constexpr int kOtherHeadTouchTag = 100042;
    static constexpr int kHeadShadeTag = 654321;

    // The touch layer over a head photo of 70 points, tagged for the own home or another member's.
    static std::shared_ptr<KNCatalogHeaderView> headTouchLayer(bool ownHome,
                                                               std::weak_ptr<KNCatalogHeaderViewDelegate> home);
    // The dark shade over the layer while a finger is on it; taken away when the finger lifts or leaves.
    static void shadeHead(KNCatalogHeaderView& layer);
    static void unshadeHead(KNCatalogHeaderView& layer);

    // A flag of the reply given as 1 or true; missing is false.
    static bool flag(const base::Value& reply, std::string_view key);
    // The head picture: "main_url", or the large picture of "user_urls" when the resized one is the server's
    // default figure or there is no main picture.
    static std::string headURL(const base::Value& reply);
    // Slides the outer view to the lock offset, then stops it scrolling.
    static void collapse(const std::shared_ptr<ui::ScrollView>& back, double lock);
    // Queues a new head photo of the signed-in member under the send queue's item type; once it is up the
    // member is read again (which refreshes the own home's header), a failure goes to onError.
    static void uploadHeader(const gfx::ImagePtr& image, int32_t itemType, std::function<void(const KCError&)> onError);
    // The own home's check-in: the place list over the home, then the check-in publisher of the chosen place in
    // the list's stead (the home its modal delegate).
    static void openPlaceList(const std::shared_ptr<KNPoiListDelegate>& home);
    static void checkInAt(const base::Value& place, const std::shared_ptr<KSModelViewDelegate>& home);
};
