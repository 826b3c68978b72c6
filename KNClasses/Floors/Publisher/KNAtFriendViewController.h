#pragma once
// The full-screen @-picker: up to ten friends or public pages, chosen from three tabs (frequently mentioned,
// friends in pinyin sections, public pages) or found through the token field, which shows every choice as a
// removable token. Confirming hands the choices to the client; cancelling hands it nothing. With an owner
// only the friends shared with that member are offered.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Lists/KNAtFriendsModel.h"
#include "KNClasses/Floors/Publisher/KNCustomText.h"
#include "KNClasses/Floors/Lists/KNPublishBaseViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class KNAtFriendDelegate {
public:
    virtual ~KNAtFriendDelegate() = default;
    // The picks ({id: name} each) on confirm; nothing on cancel.
    virtual void atFriendFinished(const base::Array* picks) = 0;
    virtual void atFriendCancel() {}
};

// One candidate: check box, head, name and network (people) or fans and category (pages).
class KNAtFriendsTableItemCell : public ui::TableViewCell {
public:
    enum CellType : int { kPerson = 1, kPage = 2 };
    static constexpr std::string_view kIdentifier = "atfriendsCell";

    static std::shared_ptr<KNAtFriendsTableItemCell> create(double indexViewWidth);
    explicit KNAtFriendsTableItemCell(double indexViewWidth);

    void setObject(const base::Value& entry, int cellType);
    void setCellChecked();
    void setCellUnChecked();
    int64_t friendId() const { return friendId_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::ImageView>& selectImageView() const { return selectImageView_; }
    void layoutSubviews() override;

private:
    void build();

    std::shared_ptr<ui::ImageView> selectImageView_;
    std::shared_ptr<KNUserHead> headImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> detailLabel_;
    std::shared_ptr<ui::ImageView> publicImage_;
    int cellType_ = kPerson;
    int64_t friendId_ = 0;
    double indexViewWidth_ = 0;
};

class KNAtFriendViewController : public KNPublishBaseViewController,
                                 public KNCustomTextDelegate,
                                 public KVAlertViewDelegate {
public:
    static constexpr int64_t kTooManyCode = 40056;
    static constexpr std::string_view kNoResultText = "没有找到相关结果，您可以换个词语搜索";

    KNAtFriendViewController() = default;
    // The lists of the signed-in member, or those shared with the owner; starts loading the first one.
    void initWithOwnerId(std::optional<int64_t> ownerId);
    void setAtFrienddelete(std::weak_ptr<KNAtFriendDelegate> client) { client_ = std::move(client); }

    void loadView() override;

    int currentAtType() const { return currentAtType_; }
    bool isSearch() const { return isSearch_; }
    KNAtFriendsModel& atModel() const { return *std::static_pointer_cast<KNAtFriendsModel>(model()); }
    const std::shared_ptr<KNCustomText>& searchBar() const { return searchBar_; }
    const std::shared_ptr<ui::View>& tabview() const { return tabview_; }
    bool isChecked(int64_t id) const;
    // Checks or unchecks the candidate at the row.
    void isCheckedCell(const ui::IndexPath& indexPath);
    // The tab of the list (0, 1 or 2).
    void selectTab(int list);

    // --- Model
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Token field
    void customTextDidChangeSize(KNCustomText& field, gfx::Size size) override;
    void customTextDidDelete(int64_t key) override;
    bool customTextShouldReturn(KNCustomText& field) override;
    void textDidChange(KNCustomText& field, const std::string& text) override;

    // --- Bar
    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;

protected:
    void createModel() override;

private:
    // The entry at the row of the list shown (or of the search).
    const base::Value* entryAt(const ui::IndexPath& indexPath) const;
    const base::Array& shownList() const;
    void setEmptyState();
    void reloadTable();
    void dismiss();

    std::weak_ptr<KNAtFriendDelegate> client_;
    std::optional<int64_t> ownerId_;
    std::shared_ptr<KNCustomText> searchBar_;
    std::shared_ptr<ui::View> tabview_;
    std::vector<std::shared_ptr<ui::Button>> tabButtons_;
    std::map<int64_t, bool> stateDictionary_;
    base::Array atDataForRecordView_;
    std::shared_ptr<KVAlertView> alertView_;
    int currentAtType_ = 0;
    bool isSearch_ = false;
    bool isfirstLoad_ = true;
};
