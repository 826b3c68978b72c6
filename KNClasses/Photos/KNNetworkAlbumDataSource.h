#pragma once
// The signed-in member's own albums for the pick-an-album list: one "photos/getAlbums" of up to 1600 albums,
// asked at once when made. Albums the member cannot upload into (types 2 and 3) are left out. Row 0 of the list
// is the create-album row; row r shows album r - 1.
//
// Main thread only.

#include "KNClasses/Floors/PhotosShared/KNAlbumItem.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class KNNetworkAlbumDataSourceDelegate {
public:
    virtual ~KNNetworkAlbumDataSourceDelegate() = default;
    // The list was replaced.
    virtual void dataLoadFinish() = 0;
    virtual void dataLoadError(const KCError& error) = 0;
};

class KNNetworkAlbumDataSource : public std::enable_shared_from_this<KNNetworkAlbumDataSource> {
public:
    static constexpr std::string_view kMethod = "photos/getAlbums";
    static constexpr int64_t kPageSize = 1600;
    static constexpr int64_t kLoadFailedCode = 40107;
    static constexpr std::string_view kLoadFailedText = "获取相册失败,请稍后重试";
    static constexpr double kCreateRowHeight = 52;
    static constexpr double kRowHeight = 56;

    // Asks the server at once.
    static std::shared_ptr<KNNetworkAlbumDataSource> create();
    void setDelegate(std::weak_ptr<KNNetworkAlbumDataSourceDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<KNAlbumItem>& albums() const { return albums_; }
    bool isRequesting() const { return isRequesting_; }
    int numberOfRowsInSection() const { return static_cast<int>(albums_.size()) + 1; }
    double heightForRowAtIndexPath(int row) const { return row == 0 ? kCreateRowHeight : kRowHeight; }
    // The album of the row; nothing for the create row or past the list.
    const KNAlbumItem* itemForRowAtIndexPath(int row) const;

    // Nothing while a request runs or without a session.
    void loadAlbumsFromNetwork();
    void requestDidSucceed(const base::Value& reply);
    void requestDidError();
    static KCError loadFailedError();

private:
    std::weak_ptr<KNNetworkAlbumDataSourceDelegate> delegate_;
    std::vector<KNAlbumItem> albums_;
    bool isRequesting_ = false;
    std::shared_ptr<KCBaseRequest> request_;
    base::SequenceChecker sequence_;
};
