#pragma once
// The one-time introductions of the client, each under a key: full-window guide pictures and alerts. Each
// counts in the user defaults how often it was shown, so that it shows once; an update of the client puts the
// counts back to 0 (all but the address-book question, which is asked once per installation). Screens ask for
// an introduction by key when the feature is first met.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"

#include "KNClasses/Floors/Settings/Intro/FeatureIntroItem.h"
#include "KNClasses/Floors/Settings/Intro/KVFeatureIntroView.h"

#include "KNClasses/Floors/Components/Alert/FeatureAlertItem.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

class FeatureIntroManager {
public:
    static constexpr std::string_view kTagFriendGuide = "tag_friend_guide";
    static constexpr std::string_view kLbsGroupCreateGuide = "lbs_group_create_guide";
    static constexpr std::string_view kWaterMarkGuide = "water_mark_guide";
    static constexpr std::string_view kTwoDimensionCodeIntro = "kTwoDimensionCodeIntro";
    static constexpr std::string_view kSpecialNotifyAlert = "special_notify_alert";
    static constexpr std::string_view kWatchAddressBookAlert = "watch_addressbook_alert";

    // A picture or an alert.
    using Item = std::variant<std::shared_ptr<FeatureIntroItem>, std::shared_ptr<FeatureAlertItem>>;

    // Built on first use; the pictures follow the screen's size at that moment.
    static FeatureIntroManager& sharedInstance();
    // Test fixtures: the next getInstance builds the table again.
    static void resetForTesting();

    // Shows the introduction once: nothing while nobody is signed in, for an unknown key, or once it was shown.
    void showFeatureIntroWithKey(std::string_view key);
    // A new overlay of a picture introduction, counted as shown but not shown (the caller shows it); nullptr
    // while nobody is signed in, for an unknown key or an alert.
    std::shared_ptr<KVFeatureIntroView> getFeatureIntroWithKey(std::string_view key);
    const Item* getItemForKey(std::string_view key) const;
    // The introduction exists and was never shown.
    bool ifShowFeatureIntroWithKey(std::string_view key) const;
    // Every count but the address-book question's back to 0 (after an update).
    void resetFeatureItemShowedNum();
    // Nothing for a key not in the table.
    void resetFeatureItemShowedNumWithKey(std::string_view key, int64_t showedNum);
    // The address-book question at the main screen's start: a first ask of the system (counted, its answer
    // starting the watch and stored as the watch setting), the setting off when access was denied, and the
    // introduction's alert once while access is granted.
    void showUploadIncreasedABPersonsAlert();

    FeatureIntroManager();

private:
    std::map<std::string, Item, std::less<>> resDict_;
    base::SequenceChecker sequence_;
};
