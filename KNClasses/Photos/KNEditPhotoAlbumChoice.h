#pragma once
// The photo editor's album choice for an ordinary upload: the bar under the top bar naming the album, and the
// list of the member's albums it drops down, with a first row that creates one. The choice is kept per member
// until the client is updated; a head, cover or voice upload names its fixed album and offers no list.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Photos/KNCreateAlbumViewController.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNBaseViewController;

class KNEditPhotoAlbumChoice final : public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public KNCreateAlbumFinishDelegate,
                                     public std::enable_shared_from_this<KNEditPhotoAlbumChoice> {
public:
    static constexpr std::string_view kAlbumVersionKey = "albumversion";
    static constexpr std::string_view kAlbumInfoKeyPrefix = "albumdicinfo";
    static constexpr std::string_view kDefaultAlbumName = "手机相册";
    static constexpr int64_t kAlbumLoadFailedCode = 40107;
    static constexpr std::string_view kAlbumLoadFailedText = "获取相册失败,请稍后重试";
    static constexpr int32_t kVisibleUnset = 99;
    static constexpr double kBarHeight = 33;

    using UploadType = std::function<int32_t()>;
    KNEditPhotoAlbumChoice(KNBaseViewController& screen, UploadType uploadType)
        : screen_(screen), uploadType_(std::move(uploadType)) {}

    // The bar under the top bar, and the list under the bar (closed).
    void buildBar();
    void buildTable();
    void unload();
    const std::shared_ptr<ui::ImageView>& barView() const { return barView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::ImageView>& arrowView() const { return arrowView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KVAlertView>& alertView() const { return alertView_; }

    // --- The chosen album
    const std::optional<std::string>& albumID() const { return albumID_; }
    const std::string& albumName() const { return albumName_; }
    void setAlbumName(std::string name) { albumName_ = std::move(name); }
    int32_t visible() const { return visible_; }
    bool hasPassword() const { return hasPassword_; }
    // A preset album of the caller: the kept choice no longer replaces it.
    void setAlbumID(std::string albumId);
    void setLabelText(std::string text);
    void saveAlbumInfo(const base::Dictionary& album);
    std::optional<base::Dictionary> getAlbumInfo() const;
    void getOldAlbumInfo();

    // --- The list
    const std::vector<base::Value>& albums() const { return albums_; }
    bool isExpand() const { return isExpand_; }
    bool isRequesting() const { return isRequesting_; }
    void tapAlbumSelectBar();
    void showAlbumTable();
    void hiddenAlbumTable();

    void finishCreateAlbum(const base::Dictionary& album) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void placeArrow();
    void relabelAlbum();
    void requestAlbums();
    void requestDidSucceed(const base::Value& reply);
    void requestDidError(const KCError& error);
    void chooseAlbum(const base::Value& album);
    std::string albumInfoKey() const;

    KNBaseViewController& screen_;
    UploadType uploadType_;
    std::optional<std::string> albumID_;
    std::string albumName_;
    int32_t visible_ = kVisibleUnset;
    bool hasPassword_ = false;
    bool albumPreset_ = false;
    std::vector<base::Value> albums_;
    bool isExpand_ = false;
    bool isRequesting_ = false;
    std::shared_ptr<KCBaseRequest> albumRequest_;
    std::shared_ptr<KVAlertView> alertView_;
    std::shared_ptr<ui::ImageView> barView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::ImageView> arrowView_;
    std::shared_ptr<ui::TableView> tableView_;
};
