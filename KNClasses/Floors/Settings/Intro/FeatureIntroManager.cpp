/*
 * Keeps a fixed table of picture and alert introductions and decides from an entry's stored count
 * whether it may still appear. The constructor fills the table and nothing adds or removes entries
 * later; calls by key go through getItemForKey and then read or change the count, whichever kind
 * the entry is. Counts live in the user defaults, not in this object, so rebuilding the manager
 * does not forget what was shown. The address-book question has its own path, where the system's
 * authorization status decides between asking, storing the setting and showing the alert.
 */
#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/device/AddressBook.h"

#include <optional>

namespace {

// The optional lets a reset destroy the manager while its storage stays, and the next
// sharedInstance call builds a new one. A reference taken before a reset must not be used after
// it.
std::optional<FeatureIntroManager>& introManagerSlot() {
    static base::NoDestructor<std::optional<FeatureIntroManager>> manager;
    static const base::ResetRegistry::Registration reset("FeatureIntroManager", [] { manager->reset(); });
    return *manager;
}

int64_t showedNumOf(const FeatureIntroManager::Item& item) {
    return std::visit([](const auto& entry) { return entry->showedNum(); }, item);
}

void resetShowedNumOf(const FeatureIntroManager::Item& item, int64_t number) {
    std::visit([number](const auto& entry) { entry->resetShowedNum(number); }, item);
}

} // namespace

FeatureIntroManager& FeatureIntroManager::sharedInstance() {
    auto& manager = introManagerSlot();
    if (!manager) {
        manager.emplace();
    }
    return *manager;
}

void FeatureIntroManager::resetForTesting() {
    introManagerSlot().reset();
}

// The screen is measured once here, so frames and picture names stay fixed for the manager's life.
// On a 4-inch screen the friend guide is "tag_people_guide_ip5" at 320 x 568, otherwise
// "tag_people_guide" at 320 x 480. The code tip starts 20 points down, which leaves 548 or 460
// points of height.
FeatureIntroManager::FeatureIntroManager() {
    const bool tall = UIDeviceIdentifierAddition::isRetina4inch();
    const double height = tall ? 568 : 480;
    const auto picture = [&](std::string_view key, std::string_view countKey, std::string resPath,
                             const gfx::Rect& frame) {
        resDict_.emplace(std::string(key), FeatureIntroItem::featureIntroItemWithResKey(
                                               std::string(countKey), std::move(resPath), frame, 1.0));
    };
    const auto named = [tall](std::string_view name, std::string_view tallName) {
        return std::string(tall ? tallName : name);
    };
    picture(kTagFriendGuide, kTagFriendGuide, named("tag_people_guide", "tag_people_guide_ip5"), {0, 0, 320, height});
    picture(kLbsGroupCreateGuide, kLbsGroupCreateGuide, named("lbs_group_create_guide", "lbs_group_create_guide_ip5"),
            {0, 0, 320, height});
    picture(kWaterMarkGuide, kWaterMarkGuide, named("water_mark_guide", "water_mark_guide_ip5"), {0, 0, 320, height});
    // Its counter's key differs from its table key.
    picture(kTwoDimensionCodeIntro, "feature_intro_notify_delete", "two_dimension_code_tip",
            {0, 20, 320, tall ? 548.0 : 460.0});

    resDict_.emplace(std::string(kSpecialNotifyAlert),
                     FeatureAlertItem::featureIntroItemWithAlert(
                         "特别关注新鲜事提醒", "已开启特别关注新鲜事提醒，若不想收到，可在设置里关闭。", "知道了", "",
                         std::string(kSpecialNotifyAlert)));
    resDict_.emplace(std::string(kWatchAddressBookAlert),
                     FeatureAlertItem::featureIntroItemWithAlert(
                         "\"凯沃\"想访问您的通讯录",
                         "请点击\"好\"以允许访问\n\n若不允许，我们将无法为您推荐手机通讯录中正在使用凯沃的好友", "好",
                         "不允许", std::string(kWatchAddressBookAlert)));
}

// The pointer aims into the map and stays valid as long as the manager, because entries are never
// erased. The map's transparent comparison finds a string_view without building a string.
const FeatureIntroManager::Item* FeatureIntroManager::getItemForKey(std::string_view key) const {
    sequence_.check();
    const auto found = resDict_.find(key);
    return found == resDict_.end() ? nullptr : &found->second;
}

bool FeatureIntroManager::ifShowFeatureIntroWithKey(std::string_view key) const {
    sequence_.check();
    const Item* item = getItemForKey(key);
    return item && showedNumOf(*item) < 1;
}

// Tests the count itself, so callers need not ask ifShowFeatureIntroWithKey first. A call while
// nobody is signed in leaves the count alone, and the introduction can still appear later.
void FeatureIntroManager::showFeatureIntroWithKey(std::string_view key) {
    sequence_.check();
    const Item* item = getItemForKey(key);
    if (!KCMainUser::sharedInstance()->checkLoginInfo() || !item || showedNumOf(*item) >= 1) {
        return;
    }
    if (const auto* picture = std::get_if<std::shared_ptr<FeatureIntroItem>>(item)) {
        KVFeatureIntroView::kvFeatureIntroViewWithImageNamed((*picture)->resPath(), (*picture)->frame(),
                                                             (*picture)->alpha())
            ->show();
        (*picture)->addShowedNum();
        return;
    }
    const auto& alert = std::get<std::shared_ptr<FeatureAlertItem>>(*item);
    alert->newFeatureAlertShow();
    alert->addShowedNum();
}

// Does not look at the count: a second call gives another overlay and counts again. Callers that
// want it once must ask ifShowFeatureIntroWithKey before this call, since afterwards the count is
// already raised.
std::shared_ptr<KVFeatureIntroView> FeatureIntroManager::getFeatureIntroWithKey(std::string_view key) {
    sequence_.check();
    const Item* item = getItemForKey(key);
    const auto* picture = item ? std::get_if<std::shared_ptr<FeatureIntroItem>>(item) : nullptr;
    if (!KCMainUser::sharedInstance()->checkLoginInfo() || !picture) {
        return nullptr;
    }
    (*picture)->addShowedNum();
    return KVFeatureIntroView::kvFeatureIntroViewWithImageNamed((*picture)->resPath(), (*picture)->frame(),
                                                                (*picture)->alpha());
}

void FeatureIntroManager::resetFeatureItemShowedNum() {
    sequence_.check();
    for (const auto& [key, item] : resDict_) {
        if (key != kWatchAddressBookAlert) {
            resetShowedNumOf(item, 0);
        }
    }
}

void FeatureIntroManager::resetFeatureItemShowedNumWithKey(std::string_view key, int64_t showedNum) {
    sequence_.check();
    if (const Item* item = getItemForKey(key)) {
        resetShowedNumOf(*item, showedNum);
    }
}

void FeatureIntroManager::showUploadIncreasedABPersonsAlert() {
    sequence_.check();
    switch (device::AddressBook::authorizationStatus()) {
    case device::AddressBookAuthorization::NotDetermined:
        device::AddressBook::requestAccess([](bool granted) {
            // The answer comes on a queue of the system; the counts, the watch and the settings belong to the
            // main thread.
            base::mainQueue().async([granted] {
                // Counts the system's question whatever the answer was. If access is granted, the
                // count has gone from 0 to 1, so the next start takes the Authorized path, finds 1
                // < 1 false and does not show the alert as well. The manager is looked up again
                // instead of captured, so a reset in between does no harm here.
                if (const Item* item = sharedInstance().getItemForKey(kWatchAddressBookAlert)) {
                    resetShowedNumOf(*item, showedNumOf(*item) + 1);
                }
                if (granted) {
                    KSShellContacts::get()->registerForAddressBookChanges();
                }
                KNSettingManager::setWatchAddressBookValue(granted);
            });
        });
        return;
    case device::AddressBookAuthorization::Denied:
        KNSettingManager::setWatchAddressBookValue(false);
        return;
    // Leaves both the stored setting and the count as they are.
    case device::AddressBookAuthorization::Restricted:
        return;
    case device::AddressBookAuthorization::Authorized:
        break;
    }
    // Reached with a count of 0 when access was granted without the question above having been
    // counted.
    if (ifShowFeatureIntroWithKey(kWatchAddressBookAlert)) {
        showFeatureIntroWithKey(kWatchAddressBookAlert);
    }
}
