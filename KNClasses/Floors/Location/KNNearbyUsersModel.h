#pragma once
// The people who shared their position near the member, page by page from "place/getNearbyUsers" (pages from
// 0, 50 a page) around the last pre-location, with a gender filter that the rows are held to whatever the
// server returns. A failed page empties the list. The home's nearby block reads a user's newest photos.
//
// Main thread only.

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct KNNearbyUserItem {
    int64_t userId = 0;
    std::string userName;
    std::string headUrl;
    int64_t gender = 0; // 1 male, 0 female
    int64_t age = 0;
    std::string university;
    std::string explanations; // the distance as the server words it
    base::Value photoUrls;    // "photo_list" as it came

    static KNNearbyUserItem initWithDictionary(const base::Value& entry);
};

struct KNNearbyUserNewPhotoItem {
    int64_t photoId = 0;
    std::string mainUrl;
    std::string tinyUrl;
    std::string largeUrl;

    static KNNearbyUserNewPhotoItem initWithDictionary(const base::Value& photo);
};

class KNNearbyUsersModel;

class KNNearbyUsersModelDelegate {
public:
    virtual ~KNNearbyUsersModelDelegate() = default;
    virtual void nearbyUsersModelDidFinishLoad(KNNearbyUsersModel& model) = 0;
    virtual void nearbyUsersModelDidFailLoad(KNNearbyUsersModel& model, const KCError& error) = 0;
};

class KNNearbyUsersModel : public std::enable_shared_from_this<KNNearbyUsersModel> {
public:
    static constexpr std::string_view kMethod = "place/getNearbyUsers";
    static constexpr std::string_view kRemoveMethod = "place/removeLocateInfo";
    static constexpr int32_t kEverybody = 0;
    static constexpr int32_t kMen = 1;
    static constexpr int32_t kWomen = 2;

    static std::shared_ptr<KNNearbyUsersModel> create() { return std::make_shared<KNNearbyUsersModel>(); }
    ~KNNearbyUsersModel();

    // Millionths of a degree, as the location cache keeps them; nothing leaves the key out.
    const std::optional<int64_t>& longitude() const { return longitude_; }
    void setLongitude(std::optional<int64_t> longitude) { longitude_ = longitude; }
    const std::optional<int64_t>& latitude() const { return latitude_; }
    void setLatitude(std::optional<int64_t> latitude) { latitude_ = latitude; }
    int32_t usersGender() const { return usersGender_; }
    // A new filter starts over from the first page; nothing is loaded.
    void setUsersGender(int32_t gender);

    // The next page; with none left the delegate hears the load finished and nothing is sent.
    void loadMore();
    void requestDidSucceed(const base::Value& reply);
    void requestDidError(const KCError& error);

    const std::vector<KNNearbyUserItem>& userItems() const { return userItems_; }
    bool isRequesting() const { return isRequesting_; }
    bool hasMore() const { return hasMore_; }
    int32_t pageSize() const { return pageSize_; }
    int32_t currentPageIndex() const { return currentPageIndex_; }
    const std::shared_ptr<KCBaseRequest>& request() const { return request_; }
    void setDelegate(std::weak_ptr<KNNearbyUsersModelDelegate> delegate) { delegate_ = std::move(delegate); }

    // Takes the member off the nearby lists ("place/removeLocateInfo"); `done` hears whether the server did.
    static std::shared_ptr<KCBaseRequest> removeLocateInfo(std::function<void(bool removed)> done);

private:
    std::optional<int64_t> longitude_;
    std::optional<int64_t> latitude_;
    int32_t usersGender_ = kEverybody;
    std::vector<KNNearbyUserItem> userItems_;
    bool isRequesting_ = false;
    bool hasMore_ = true;
    int32_t pageSize_ = 50;
    int32_t currentPageIndex_ = 0;
    std::shared_ptr<KCBaseRequest> request_;
    std::weak_ptr<KNNearbyUsersModelDelegate> delegate_;
    base::SequenceChecker sequence_;
};
