#pragma once
// The hybrid home of a public page or a mini-site ("小站"): the older home's native header (cover, head
// picture, name strip) above the page's web page, with the sub-pages of the server key-values 60004 (page) or
// 60012 (site) in the title's menu. The header comes from "page/getInfo" or "site/getSite", the cover from
// "photos/getCover" or "site/getCover". The page's own script tells whether the member follows it
// ("TES.isFriend()"): the more sheet follows or unfollows, and on a page the message button opens the message
// board's publisher for a follower. A site's owners find the bar's buttons off.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNUserHomeViewController.h"

#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KNPublicHomeViewController : public KNUserHomeViewController {
public:
    static constexpr std::string_view kClassName = "KNPublicHomeViewController";
    static constexpr int32_t kPageMenuCode = 60004;
    static constexpr int32_t kSiteMenuCode = 60012;
    static constexpr int32_t kClosedPageCode = 20601;
    static constexpr std::string_view kIsFriendScript = "TES.isFriend()";

    static void registerClass();
    // A URL action whose path names "pageId" (a page) or else "siteId" (a mini-site); nothing without either.
    static std::shared_ptr<KNPublicHomeViewController> initWithURLAction(const TesselURLAction& action);
    void initWithPageId(int64_t id, bool site);
    void setIsFromNotify(bool fromNotify) { isFromNotify_ = fromNotify; }

    bool isSite() const { return siteFlag_; }
    bool isClose() const { return close_; }
    bool isOwners() const { return owners_; }
    const std::string& siteLargeUrl() const { return siteLargeUrl_; }
    // The address of the page or site itself.
    std::string pageURL() const;

    void viewDidLoad() override;
    void getUserInfo() override;
    // The site's large head by its address, the page's by its id.
    void largeHeadView() override;
    void stopLoading() override;
    // The page again, with its header and cover.
    void refresh() override;

    // --- Bar
    using Entry = std::pair<std::string, void (KNPublicHomeViewController::*)()>;
    const std::vector<Entry>& moreEntries() const { return moreEntries_; }
    const std::shared_ptr<KVActionSheet>& moreSheet() const { return moreSheet_; }
    // The follow or unfollow sheet, from what the page answers now.
    void morebtnClick();
    void gossipbtnClick();
    void addFriendbtnClick();
    void delFriendbtnClick();
    void siteFollowClick();
    void siteUnFollowClick();
    // The page's answer to "TES.isFriend()"; nothing from a page without it.
    std::optional<int64_t> isFriendAnswer();

protected:
    void buildBarButtons(std::optional<int32_t> itemId) override;
    int32_t menuCode() const override { return siteFlag_ ? kSiteMenuCode : kPageMenuCode; }
    uint32_t firstMenuIndex() const override { return 0; }
    std::optional<std::string> firstPageURL() const override;
    std::optional<std::string> pageHost() const override;
    std::string pageIdText() const override { return std::to_string(userId_); }
    double webCollapseOffset() const override { return 25; }
    KNCoverWire coverWire() const override;

private:
    void applyHeader(const base::Value& reply);
    // Follows or unfollows through the method; `follow` tells which entry the sheet offers after a success.
    void changeFollow(std::string_view method, std::string_view idKey, std::string_view progress, bool follow);
    bool closeOpenMenu();

    bool siteFlag_ = false;
    bool owners_ = false;
    bool close_ = false;
    bool isFromNotify_ = false;
    std::string siteLargeUrl_;
    std::vector<Entry> moreEntries_;
    std::shared_ptr<KVActionSheet> moreSheet_;
    std::shared_ptr<KCBaseRequest> headerRequest_;
    std::shared_ptr<KCBaseRequest> followRequest_;
};
