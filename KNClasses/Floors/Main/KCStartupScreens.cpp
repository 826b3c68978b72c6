/*
 * Holds the table that ties each launch-time screen name to the class serving it, and binds those
 * names with the controller factory. Binding works only for classes the factory already knows, so
 * features have to register theirs before registerViewControllerURLs runs; it adds the main
 * container itself. A name whose class is absent does not stop the run: it is collected and handed
 * back to the caller.
 */
#include "KNClasses/Floors/Main/KCStartupScreens.h"

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

// Names are the keys and differ from one another, while a class may serve several: publisher and
// publishblog both open KNPublisherViewController, and completeUserInfoViewController and
// completeInfoController both open KNCompleteInfoController. The routes of the menu's built-in
// rows, such as newsfeed and friends, are names from this table, so renaming one here means
// changing it there too.
const std::vector<KCStartupScreens::Entry>& KCStartupScreens::viewControllerURLs() {
    // Built on the first call and kept for the life of the program, so the returned reference and
    // the views into its literals stay valid.
    static const std::vector<Entry> entries{
        {"loginGuide", "KNLoginGuideViewController"},
        {"login", "KNLoginController"},
        {"completeUserInfoViewController", "KNCompleteInfoController"},
        {"mainViewController", "KNMainViewController"},
        {"newsfeed", "KNNewsFeedNativeViewController"},
        {"hotshare", "KNHotShareViewController"},
        {"userhome", "KNNUserHomeViewController"},
        {"publishPageHome", "KNNPublicPageHomeViewController"},
        {"dedidListsViewController", "KNSessionListViewController"},
        {"publichomelist", "KNPublicHomeListViewController"},
        {"setting", "KNSettingViewController"},
        {"publisher", "KNPublisherViewController"},
        {"publishblog", "KNPublisherViewController"},
        {"album", "KNAlbumWaterViewController"},
        {"friends", "KNFriendsViewController"},
        {"notify", "KNMessageNotifyController"},
        {"findPeople", "KNFindPeopleViewController"},
        {"friendPhoto", "KNFriendPhotoViewController"},
        {"metrixCode", "KNMetrixCodeController"},
        {"chatDialogueViewController", "KSChatMucDialogueViewController"},
        {"tesselTest", "KNTesViewController"},
        {"appcenter", "KNAppGameViewController"},
        {"userNearbyPageController", "KNUserNearbyPageController"},
        {"feedBackViewController", "KNFeedBackViewController"},
        {"friendsRequestForGuideController", "KNFriendsRequestForGuideController"},
        {"matchForGuideController", "KNMatchForGuideController"},
        {"rmdPagesForGuideController", "KNRmdPagesForGuideController"},
        {"completeInfoController", "KNCompleteInfoController"},
        {"newsFeedTest", "KNNTestViewController"},
        {"photo", "KNPhotoViewController"},
        {"KNNCommentListController", "KNNCommentListController"},
        {"blogPage", "KNNBlogViewController"},
        {"webView", "KNTesWebViewController"},
        {"KNWebViewController", "KNWebViewController"},
        {"KNRegisterViewController", "KNRegisterViewController"},
        {"KNCofirmRegisterViewController", "KNCofirmRegisterViewController"},
        {"KNInputRealNameRegisterViewController", "KNInputRealNameRegisterViewController"},
        {"KNSelectSchoolRegisterViewController", "KNSelectSchoolRegisterViewController"},
        {"KNSelectSchoolByManualRegisterViewController", "KNSelectSchoolByManualRegisterViewController"},
        {"KNSelectFriendsRecommendViewController", "KNSelectFriendsRecommendViewController"},
        {"KNFreshManSelectSchoolViewController", "KNFreshManSelectSchoolViewController"},
        {"KNJoinFreshmanGroupViewController", "KNJoinFreshmanGroupViewController"},
        {"KNChatMucSettingViewController", "KNChatMucSettingViewController"},
        {"KNChatMucRoomInfoViewController", "KNChatMucRoomInfoViewController"},
        {"MatchForUnReg", "KNMatchForUnRegController"},
        {"KNPublicPlatformViewController", "KNPublicPlatformViewController"},
        {"KNGroupMainProfileViewController", "KNGroupMainProfileViewController"},
        {"KNHotLBSGroupViewController", "KNHotLBSGroupViewController"},
        {"KNLBSGroupMessageListViewController", "KNLBSGroupMessageListViewController"},
    };
    return entries;
}

std::vector<std::string_view> KCStartupScreens::registerViewControllerURLs() {
    // Comes before the loop, because mainViewController in the table is bound to this class and
    // would be reported as unbound on a fresh factory.
    KNMainViewController::registerClass();
    std::vector<std::string_view> unbound;
    for (const Entry& entry : viewControllerURLs()) {
        if (!KNControllerFactory::registerControllerWithURL(std::string(entry.classURL), entry.className)) {
            // The view points into the static table, so the caller may keep it after this call.
            unbound.push_back(entry.classURL);
        }
    }
    return unbound;
}
