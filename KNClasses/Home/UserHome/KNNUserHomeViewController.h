#pragma once
// A member's native home. An outer scroll view carries the header (cover, head photo, name block) and under
// the cover the content scroll view, which shows one sub-page at a time: visitors (200) and albums (203) as
// grids, the profile (202) as a block of sections, and the timelines (201 the member's feed, 204 blogs, 205
// statuses, 206 shares, 207 favourites) in one table of feed cells. The navigation bar's pull-down menu
// switches sub-pages; its items come from the server key-values 60002 (own home) and 60003 (anyone else).
// Scrolling up collapses the header until 96 points of the cover remain, then the sub-page scrolls; pulling
// the header down refreshes profile, cover and sub-page.
//
// The profile summary ("profile/getInfo") decides own home, friend or stranger: the own home opens on the
// first menu item, a friend's on the timeline and a stranger's on the profile. A failed load of an empty
// sub-page shows the state of the server's code.
//
// Main thread only.

#include "KNClasses/Floors/Location/KNPoiList.h"
#include "KNClasses/Floors/Shell/KSModalViewStack.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/UserHome/KNNHomeListener.h"
#include "KNClasses/Home/UserHome/KNNHomePagesViewController.h"
#include "KNClasses/Home/UserHome/KNNHomeReviewStrips.h"
#include "KNClasses/Home/UserHome/KNNProfileView.h"
#include "KNClasses/Home/UserHome/KNNVisitorReview.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class KNModel;
class KNNNewsFeedListModel;
class KNNUserHomeModel;
class KNNVisitorDataSource;
class KNNUserAlbumDataSource;
class KNNProfileModel;
class KNNUserHomeTitle;
class KNNMoreButton;
class KNNStartChatHeaderView;
class KNNMetrixMiniButton;

class KNNUserHomeViewController;

// A member's home's asides: the check-in's place list, the publisher over the home and the visitors strip.
class KNNUserHomeAsides final : public KNPoiListDelegate,
                                public KSModelViewDelegate,
                                public KNNVisitorReviewDelegate,
                                public KNNHomeListener<KNNUserHomeViewController> {
public:
    using KNNHomeListener::KNNHomeListener;
    void didSlectedPoiItem(const base::Value& place) override;
    void visitorReviewItemSelected(int32_t index, const KNNVisitorItemPtr& visitor) override;
};

class KNNUserHomeViewController : public KNNHomePagesViewController,
                                  public KNNProfileViewDelegate,
                                  public KNPickPhotoHelperDelegate {
public:
    static constexpr std::string_view kClassName = "KNNUserHomeViewController";
    static constexpr int32_t kOwnItems = 60002;
    static constexpr int32_t kOtherItems = 60003;
    static constexpr std::string_view kStatusEntryTitle = "发状态";
    static constexpr std::string_view kEmptyTimelineText = "还没有发布过状态";

    // Sub-pages.
    static constexpr int32_t kVisitorsPage = 200;
    static constexpr int32_t kTimelinePage = 201;
    static constexpr int32_t kProfilePage = 202;
    static constexpr int32_t kAlbumsPage = 203;
    static constexpr int32_t kBlogsPage = 204;
    static constexpr int32_t kStatusesPage = 205;
    static constexpr int32_t kSharesPage = 206;
    static constexpr int32_t kFavouritesPage = 207;

    KNNUserHomeViewController();
    ~KNNUserHomeViewController() override;

    // The member of the id; the signed-in member without one.
    void initWithUserId(std::optional<int64_t> userId);
    // "fid": the member's id as text or number.
    void initWithParams(const base::Value& params) override;
    void refreshWithParams(const base::Value& params) override;
    // Set by the nearby list before the home is shown: the profile summary asks for the nearby mask.
    void setIsNeedShowNearbyUserProfile(bool nearby) { isNeedShowNearbyUserProfile_ = nearby; }
    bool isNeedShowNearbyUserProfile() const { return isNeedShowNearbyUserProfile_; }
    // A stranger opened from the nearby list; decided once the profile summary arrived.
    bool isNearbyUserHome() const { return isNearbyUserHome_; }

    int64_t userId() const { return ownerId_; }
    bool isOwnHome() const override;
    SubPage kindOf(int32_t subPageId) const override;
    bool isFriend() const { return isFriend_; }
    const base::Value& profile() const { return profile_; }
    // The statuses page's entries as the server gave them (empty on other pages).
    const base::Array& statuses() const;

    void loadView() override;
    // The header's colours and pictures, the bar's buttons and the lists' background in the new skin.
    void changeSkinAction(KCResManager& manager) override;

    // The profile summary; changePage: an own home also switches to its chosen page.
    void getUserInfo(bool changePage) override;
    void getUserInfo() { getUserInfo(true); }
    // The current sub-page again.
    void loadTimeline();
    // The publisher of the type (0 status, 1 photo, 2 check-in, 8 blog), over the home.
    void openPublisher(int32_t type);
    void statusbtnClick() { openPublisher(0); }
    // Another member's head photo, large (the own head is not opened this way).
    void showLargeHead();
    // The own head photo: a picture from the library becomes the new head photo.
    void changeUserPic();
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) override;
    void pickPhotoCanceled() override { photoHelper_ = nullptr; }
    // Queues the new head photo of the signed-in member; when it is up the member is read again.
    void uploadHeader(const gfx::ImagePtr& image);

    // --- Sub-pages
    void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index) override;
    void navigationBar(KNNavigationBar& bar, bool didClickExpand) override;
    int32_t pageId() const { return shownPageId_; }
    bool isContentEmpty() const override;
    bool isModelForCurrentPage(const KNModel& model) const override;
    static int32_t visitorGridHeight(int32_t count);
    static std::string_view pageWord(int32_t pageId);

    // --- Grids and profile block
    ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) override;
    void gridViewItemSelected(int32_t index, const std::any& data) override;
    void nativeProfileViewButtonClicked(KNNProfileModel& model, int32_t buttonId) override;
    void nativeProfileViewFrameChanged(KNNProfileView& view) override;
    // The member's friends (1) or the friends shared with them (2), pushed.
    void nativeProfileViewFriendsItemClicked(KNNProfileView& view, int32_t kind) override;
    // The editor of an own profile section, pushed with the section's entries.
    void nativeProfileViewUpdate(KNNProfileView& view, int32_t tag) override;
    // The newest photos full screen from the tapped one.
    void nativeProfileViewPhotoClicked(KNNProfileView& view, int32_t index) override;
    void reqFriendBtnClicked();
    // Accepts or ignores the member's pending friend request; the profile block says which once it went.
    void answerFriendRequest(bool accept);
    // Set after a failed load of an empty page: the server's code, or "0" without one.
    const std::optional<std::string>& usererror() const { return usererror_; }
    // Another member's home, pushed.
    void openUserHome(int64_t userId, const std::string& name, const std::string& headUrl);
    void openPerson(int64_t userId, const std::string& name, const std::string& headUrl) override {
        openUserHome(userId, name, headUrl);
    }
    // A visitor of the own home's summary strip: the voices stop and the visitor's home opens.
    void visitorReviewItemSelected(int32_t index, const KNNVisitorItemPtr& visitor);
    // The own home's newest photos and visitors over its statuses; none on another member's home.
    const std::shared_ptr<KNNHomeReviewStrips>& reviewStrips() const { return reviewStrips_; }
    void loadReviewStrips();

    // The rows of the shown timeline.
    size_t timelineCount() const { return listCount(); }
    KNNFeedItemPtr timelineItem(size_t index) const { return listItem(index); }
    bool timelineHasMore() const { return listHasMore(); }

    // --- The comment bar over a timeline row
    // The bar's parameters for a row of the member's home (ownerId) in the cell's frame.
    static base::Dictionary publishParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame, int64_t ownerId);

    // --- The more menu and the relations
    enum class Action {
        AddFriend,
        RemoveFriend,
        AddFocus,
        RemoveFocus,
        AddToBlockList,
        RemoveFromBlockList,
        Status,
        Photo,
        CheckIn,
        Blog,
    };
    using MoreList = std::vector<std::pair<std::string, Action>>;
    const MoreList& moreList() const { return moreList_; }
    // The sheet of the more menu's entries.
    void morebtnClick();
    void run(Action action);
    // The change of a relation through its method; its result must be 1, or the member is told it failed.
    void changeRelation(Action action);
    // A friend request to the member, through the send queue.
    void addFriend();
    // The place chosen in the check-in's place list opens the check-in publisher.
    void didSlectedPoiItem(const base::Value& place);

    // --- Views
    const std::shared_ptr<ui::Button>& statusButton() const { return statusButton_; }
    const std::shared_ptr<KNGridView>& visitorGridView() const { return visitorGridView_; }
    const std::shared_ptr<KNNProfileView>& profileView() const { return profileView_; }
    const std::shared_ptr<KNNStartChatHeaderView>& buildStartChatHeaderView();

    static void registerClass();

protected:
    std::string ownerWord() const override;
    std::pair<std::string, std::string> timelineOwner() const override;
    bool hasTitleRow(SubPage kind) const override { return kind == SubPage::FeedList || isTimeline(kind); }
    void willLoadPage(int32_t subPageId) override;
    void loadOtherPage(int32_t subPageId) override;
    void clearOtherRows(SubPage kind) override;
    void pageModelAnswered() override { enableMoreButton(true); }
    std::string emptyText(int32_t subPageId) const override;
    bool showFailureCode(std::optional<int64_t> code, const KCError* error) override;
    void addModelViewByPageID() override;
    void headTapped() override;
    ui::ViewPtr timelineHeaderView() override;
    base::Dictionary commentParams(const KNNNewsFeedItemBase& item, const gfx::Rect& frame) const override {
        return publishParams(item, frame, ownerId_);
    }

private:
    void buildHeader();
    // The menu of the member's item set and the bar's buttons for it.
    void loadNavBarExtendButton();
    void applyProfile(bool changePage);
    // The menu for the member as the profile summary describes them.
    void buildMoreList();
    // The own home's bar buttons and more entries for a sub-page.
    void buildOwnBarButtons(int32_t pageId);
    void showResult(const std::string& text);
    // A relation method for the member; `changed` runs only when the server's result is 1.
    void sendRelation(base::Dictionary params, std::string_view method,
                      std::function<void(KNNUserHomeViewController&)> changed);
    void startChat();
    const std::shared_ptr<KNNUserHomeAsides>& asides();

    bool isFriend_ = false;
    bool isNeedShowNearbyUserProfile_ = false;
    bool isNearbyUserHome_ = false;
    bool firstPageDecided_ = false;
    bool isFirstRefreshWithData_ = false;
    base::Value profile_;

    std::shared_ptr<ui::Button> statusButton_;

    std::shared_ptr<KNNVisitorDataSource> visitorModel_;
    std::shared_ptr<KNNProfileModel> profileModel_;

    std::shared_ptr<KNGridView> visitorGridView_;
    std::shared_ptr<KNNProfileView> profileView_;
    std::shared_ptr<KNNStartChatHeaderView> startChatHeaderView_;
    std::shared_ptr<KNNHomeReviewStrips> reviewStrips_;

    base::ObserverToken postObserver_;
    std::shared_ptr<KNPickPhotoHelper> photoHelper_;
    MoreList moreList_;
    // The place list, the publisher over the home and the visitors strip call it.
    std::shared_ptr<KNNUserHomeAsides> asides_;
};
