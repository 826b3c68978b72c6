#pragma once
// The adverts of the feed's all-feeds lists: the top and bottom advert rows, the relationship bar, their logs,
// and the media advert panel an advert opens over the list. The feed screen owns it and asks for adverts when
// a list loads; it keeps the screen by reference.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModelDelegate.h"
#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertDataManger.h"
#include "KNClasses/Floors/NewsFeedModel/KNNGetAdvertModel.h"
#include "KNClasses/NewsFeed/KNMediaAdvertWebView.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNModel;
class KNNewsFeedNativeViewController;

class KNNewsFeedAdverts final : public std::enable_shared_from_this<KNNewsFeedAdverts> {
public:
    static constexpr int32_t kTopAdvert = 0;
    static constexpr int32_t kLaterTopAdvert = 1;
    static constexpr int32_t kBottomAdvert = 3;
    static constexpr int32_t kRelationshipBarType = 3;
    static constexpr int32_t kAdvertLogShown = 1;
    static constexpr int32_t kAdvertLogClick = 2;
    static constexpr int32_t kAdvertLogClose = 3;
    static constexpr int32_t kAdvertLogLoaded = 4;
    static constexpr std::string_view kAdvertSlotPrefix = "020302";
    static constexpr std::string_view kHeadPhotoLink = "native://head_photo";
    static constexpr std::string_view kFreshmanFillInfoLink = "native://freshman_fill_info";
    static constexpr std::string_view kFreshmanJoinGroupLink = "native://freshman_join_group";
    static constexpr std::string_view kMatchAddressBookLink = "native://match_address_book";
    static constexpr std::string_view kFreshmanSchoolRoute = "KNFreshManSelectSchoolViewController";
    static constexpr std::string_view kFreshmanGroupRoute = "KNJoinFreshmanGroupViewController";
    static constexpr std::string_view kMatchAddressBookClass = "KNMatchForFindFriendsController";

    explicit KNNewsFeedAdverts(KNNewsFeedNativeViewController& screen) : screen_(screen) {}

    // The slot of an advert kind; the bottom slot is numbered by the list's page.
    static std::optional<std::string> advertSlotId(int32_t type, int32_t pageIndex);
    // The advert model tells modelDelegate (taken when the model is made) of its answers.
    void getAdvertWithType(int32_t type, const std::shared_ptr<KNModelDelegate>& modelDelegate);
    bool isAdvertModel(const KNModel& model) const;
    // The advert's pictures load and then tell the listener.
    void advertModelDidFinish(const std::shared_ptr<KNNAdvertDataManagerDelegate>& listener);
    void advertModelDidFail();
    void advertDataLoadFinish(const std::shared_ptr<KNNAdvertFeedItem>& item, bool isTop);
    void advertDataLoadFailed(const std::optional<net::Error>& error, bool isTop);
    void advertAnimate();
    void closeAdvertWithId(int64_t advertId);
    void cleanAllAdver();
    void sendAdveLog(const std::shared_ptr<KNNAdvertFeedItem>& advert, int32_t logType);
    void closeRelationShipViewBar();
    // Codes 19 and 20: an advert and the relationship bar.
    void advertAction(const KNNFeedItemPtr& item);
    void relationshipBarAction(const KNNFeedItemPtr& item);
    // A refresh asks for the later top advert once one was had.
    void resetType() { advertType_ = hasGotAdvert_ ? kLaterTopAdvert : kTopAdvert; }
    int32_t advertType() const { return advertType_; }
    bool hasGotAdvert() const { return hasGotAdvert_; }

    void openMediaWebView(const std::string& url, int32_t sizeType);
    void closeAdvertWebView();
    const std::shared_ptr<KNMediaAdvertWebView>& advertWebView() const { return advertWebView_; }

private:
    KNNewsFeedNativeViewController& screen_;
    bool hasGotAdvert_ = false;
    int32_t advertType_ = 0;
    std::shared_ptr<KNNGetAdvertModel> getAdvertModel_;
    std::shared_ptr<KNNAdvertDataManger> advertDataManager_;
    std::shared_ptr<KNMediaAdvertWebView> advertWebView_;
    base::SequenceChecker sequence_;
};
