#pragma once
// The member's splash pages: full-screen pages the server offers as zip packages, kept in the member's
// "splash" folder with the server's list ("config", one entry per splash id) and the member's blacklist.
//
// The manager fetches the list ("activity/getSplashListByAbility"), downloads and unpacks the packages it
// lacks (confirming each with "activity/splashDownloaded"), fills the pages' placeholders with the member's
// data (escaped for HTML), schedules the local notifications that announce splashes (kind 1 for the server's,
// kind 2 for the three pages that come with the application, never in the quiet hours), and shows a splash:
// the latest-starting "H" splash at an activation at most once a day, the splash of an opened notification,
// and the splash of a push, downloaded first when it is missing.
//
// A splash id names a folder, so only ids of decimal digits are taken from the server.
//
// One manager per signed-in member: destory() drops it at sign-out and the next sharedInstance() reads the
// next member's files. Main thread only.

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCBaseRequest;
class NetvaneEngine;

namespace ui {
class ViewController;
}

// What the manager asks of the splash screen it made (the screen itself is a hybrid page above this floor,
// registered by its class name).
class KNSplashScreen {
public:
    virtual ~KNSplashScreen() = default;
    // Loads a page downloaded after the screen was shown, closing after the time (0: 600 s).
    virtual void loadNewURLString(const std::string& url, double autoCloseTime) = 0;
};

class KNSplashManager {
public:
    static constexpr std::string_view kScreenClass = "KNSplashViewController";
    static constexpr std::string_view kScreenInitialiser = "initWithSplashId:andAutoCloseTime:andType:";
    static constexpr double kDefaultShowTime = 600;
    static constexpr double kStartUpInterval = 86400;
    // Splash screen types.
    static constexpr int32_t kTypePush = 0;
    static constexpr int32_t kTypeLocal = 1;
    static constexpr int32_t kTypeStartUp = 2;
    // Local notification kinds.
    static constexpr int kServerSplashKind = 1;
    static constexpr int kBundledSplashKind = 2;
    static constexpr std::string_view kBirthdayAlert =
        "娇艳的鲜花，已为你开放；美好的日子，已悄悄来临。凯沃网衷心祝福你生日快乐！";
    static constexpr std::string_view kCoverAlert = "更换封面照片吧，彰显你个性的时刻到了~";
    static constexpr std::string_view kFocusAlert = "使用特别关注了吗，他（她）的一切动态尽在掌握~";

    // Splash ids whose pages come with the application.
    static const std::vector<std::string>& bundledSplashIds();

    // The member's manager, made from the member's files on first use.
    static std::shared_ptr<KNSplashManager> sharedInstance();
    // Sign-out: forgets the manager and cancels the splash notifications.
    static void destory();

    KNSplashManager();
    ~KNSplashManager();

    // --- Packages and the list
    // Copies each bundled page that the member's splash folder lacks and fills it, then fetches the list.
    void initAfterManualLoginSuccessed();
    // Asks the server for the list while a member is signed in.
    void updateSplashResources();
    void splashRequestSuccessed(const base::Value& reply);
    // The config of a list reply: splash id text -> entry, later entries replacing earlier ones; nothing for
    // a reply that is no dictionary with an array "splash_list". Entries without a digit id are left out.
    static std::optional<base::Dictionary> sortOriginalDic(const base::Value& reply);
    bool unZipWithSplashId(const std::string& splashId);
    // Fills the page's placeholders with the member's data; false (page unchanged) when any is missing.
    bool replaceParamWithSplashId(const std::string& splashId);
    void updateHtmlKeyWords();
    // Deletes "<entry>/splash" of every entry of the documents directory; true when it ran.
    bool deleteAllTheSplashResouces();

    // --- Blacklist
    // true adds the splash (once), false takes it off; the server hears of it and notifications follow.
    void addSplashToBlackListWithId(const std::string& splashId, bool add);
    bool isSplashInBlackListWithId(std::string_view splashId) const;

    // --- Notifications
    void findAndRegisterLocalNotification();
    void registerBuildInSplashNotification();
    // False when the date's hour lies in the quiet hours (both ends included) while they are on.
    static bool canRegisterNotificationWithDate(double date);

    // --- Showing
    // Each activation: at most once a day, the latest-starting "H" splash that is due.
    void backgroundToForeground();
    void loadLocalPushSplashViewWithId(const std::string& splashId);
    void loadServerPushSplashViewWithSplashDic(const base::Value& payload);
    void setIsSplashShow(bool shown) { isSplashShow_ = shown; }
    bool isSplashShow() const { return isSplashShow_; }

    // --- Files
    // The member's splash folder (made when missing), and a splash's unpacked page folder.
    static std::filesystem::path splashDirectory();
    static std::filesystem::path splashFolder(std::string_view splashId);
    bool isSplashExistWithId(std::string_view splashId) const;
    bool hasUnDownloadedSplash() const;

    const base::Dictionary& splashConfigDic() const { return splashConfigDic_; }
    const std::vector<std::string>& splashIdArray() const { return splashIdArray_; }
    const std::vector<std::string>& blacklist() const { return blacklist_; }
    double lastShowTime() const { return lastShowTime_; }
    const std::shared_ptr<ui::ViewController>& splashViewController() const { return splashViewController_; }

private:
    void gotSplashConfigFinishedWithDic(base::Dictionary config);
    void updateSplashConfigDicWithDic(base::Dictionary config);
    void checkAndDownLoadSplashResource();
    void deleteSplashWithId(const std::string& splashId);
    bool replaceSubscribeKeyWordsWithId(const std::string& splashId);
    void registerLocalNotifacationWithSplashDic(const base::Value& entry);
    void findIconStartUpSplash(double now);
    void loadSplashViewWithId(const std::string& splashId, double showTime, int32_t type);
    void present(std::shared_ptr<ui::ViewController> screen);
    void saveBlacklist() const;
    double showTimeOf(std::string_view splashId) const;
    NetvaneEngine& engine();

    std::shared_ptr<KCBaseRequest> requestAssistant_;
    std::shared_ptr<ui::ViewController> splashViewController_;
    base::Dictionary splashConfigDic_;
    std::vector<std::string> splashIdArray_;
    int32_t status_ = 0;
    double lastShowTime_ = 0;
    std::vector<std::string> blacklist_;
    std::shared_ptr<NetvaneEngine> engine_;
    bool isSplashShow_ = false;
    base::ObserverToken profileObserver_;
    base::SequenceChecker sequence_;
};
