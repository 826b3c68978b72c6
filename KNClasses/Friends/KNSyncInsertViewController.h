#pragma once
// After a sync, the member's friends whose numbers the address book lacks ("contact/getList", 20 a page): each
// row ticks on its own, "全选" ticks every one the server reported, "导入" writes the ticked friends as new
// contacts on a worker and takes the imported rows off the list. "跳过", or importing the last of them, moves
// on to the recommended friends.
//
// Make it with KNBaseViewController::make. Main thread only; the write runs on a worker.

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsBottomViews.h"
#include "KNClasses/Floors/FriendsShared/KNPersonCardObject.h"
#include "KNClasses/Friends/KNRmdFriendsHeaderView.h"
#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"

#include "core/Picwell/KVBatchImageManager.h"

#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A friend to import: the card, the number and whether it is ticked.
struct KNSyncResultItem {
    KNPersonCardObject card;
    std::string phoneNumber;
    bool isMarked = false;

    static std::shared_ptr<KNSyncResultItem> initWithDictionary(const base::Value& entry);
};

// "contact/getList": the reported count is the total, every entry of "contact_list" an item. The address-book
// text and a phone number go out only when given (the import after a sync gives neither).
class KNSyncResultModel final : public KNModel {
public:
    static constexpr std::string_view kMethod = "contact/getList";
    KNSyncResultModel();
    void initWithAdressBookData(const std::optional<std::string>& data, const std::optional<std::string>& phoneNumber);
    void didFinishLoad(const base::Value& reply) override;
    std::vector<std::shared_ptr<KNSyncResultItem>>& items() { return items_; }

private:
    std::vector<std::shared_ptr<KNSyncResultItem>> items_;
};

// A friend's row: the mark, head, name and "手机号：…"; a tap anywhere on the row turns the mark.
class KNSyncResultCell final : public ui::TableViewCell {
public:
    static std::shared_ptr<KNSyncResultCell> create(const std::string& reuseIdentifier);
    explicit KNSyncResultCell(const std::string& reuseIdentifier);
    void resetWithResultItem(const std::shared_ptr<KNSyncResultItem>& item);
    // The mark turns and the screen hears the new state.
    void tapAction();
    void setIsMarked(bool marked);
    bool isMarked() const { return isMarked_; }
    void setHighlighted(bool highlighted, bool animated) override;
    void setOnTap(std::function<void(bool ticked)> onTap) { onTap_ = std::move(onTap); }

    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& desLabel() const { return desLabel_; }
    const std::shared_ptr<ui::Button>& markBtn() const { return markBtn_; }
    const std::shared_ptr<KNUserHead>& headImageView() const { return headImageView_; }
    const std::shared_ptr<KNSyncResultItem>& item() const { return item_; }

private:
    void build();

    std::shared_ptr<KNSyncResultItem> item_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<KNUserHead> headImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> desLabel_;
    std::shared_ptr<ui::Button> markBtn_;
    bool isMarked_ = false;
    std::function<void(bool)> onTap_;
};

class KNSyncInsertViewController final : public KNNavigationTableViewController, public KVBatchImageManagerDelegate {
public:
    static constexpr std::string_view kHeaderFormat =
        "帮您找到了%d个手机通讯录中没有的好友，将他们的信息写入通讯录吧！";
    static constexpr std::string_view kFailedTitle = "通讯录导入出错，请重试";
    static constexpr double kBottomHeight = 102;
    static constexpr std::string_view kImportingText = "正在导入数据...";
    static constexpr std::string_view kImportedText = "导入成功";
    static constexpr double kImportedShowing = 0.3;

    KNSyncInsertViewController();
    void createModel() override;
    void loadView() override;
    void viewDidLoad() override;

    void selectAllAction();
    // Downloads the ticked friends' head pictures, then writes them as contacts on a worker.
    void importAction();
    // Every head picture has answered.
    void loadAllImage() override;
    void stepToNext();
    void handleTapAction(bool ticked);

    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    std::shared_ptr<KNSyncResultModel> resultModel() const;
    const std::vector<std::shared_ptr<KNSyncResultItem>>& resultAry() const { return resultAry_; }
    const std::shared_ptr<KNSyncInsertBottomView>& bottomView() const { return bottomView_; }
    const std::shared_ptr<KNRmdFriendsHeaderView>& headerView() const { return headerView_; }
    int markedNum() const { return markedNum_; }
    int insertedNum() const { return insertedNum_; }
    bool isImporting() const { return importing_; }
    const std::shared_ptr<ui::HUD>& progressHD() const { return progressHD_; }
    const std::shared_ptr<ui::HUD>& endProgressHD() const { return endProgressHD_; }

private:
    void improtToAdressBook();
    void didFinishImport(bool succeeded, size_t count);
    void refreshHeader();
    bool hasMore() const;

    std::vector<std::shared_ptr<KNSyncResultItem>> resultAry_;
    std::shared_ptr<KNSyncInsertBottomView> bottomView_;
    std::shared_ptr<KNRmdFriendsHeaderView> headerView_;
    int markedNum_ = 0;
    int insertedNum_ = 0;
    bool importing_ = false;
    std::vector<std::shared_ptr<KNSyncResultItem>> insertAry_;
    std::shared_ptr<KVBatchImageManager> imgLoadMgr_;
    std::vector<PicwellManager::DelegatePtr> headDownloads_;
    std::shared_ptr<ui::HUD> progressHD_;
    std::shared_ptr<ui::HUD> endProgressHD_;
};
