#pragma once
// The member's group notices: join requests (agree or refuse), creation results (into the group chat) and
// other notices about location groups. The stored notices show at once; the server's list of the two group
// notice kinds is put in front of them (a notice kept already keeps its answer), stored, and then deleted on
// the server, which only delivers. The store is shared with the notification list, which writes notices that
// arrive meanwhile: each write here first takes those in. The bar's button clears the whole list.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/Lists/KNModelDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KNUserHead;
class KVAlertView;

// What a notice row's buttons ask of the list.
class MessageCellActionDelegate {
public:
    virtual ~MessageCellActionDelegate() = default;
    virtual void agreeButtonClicked(const base::Value& message) { (void)message; }
    virtual void refuseButtonClicked(const base::Value& message) { (void)message; }
    virtual void enterGroupChat(const base::Value& message) { (void)message; }
};

// A notice: the person's head, the name, the time and the text.
class KNLBSMessageItemCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kReuseIdentifier = "resuseIdentifier";
    KNLBSMessageItemCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    virtual void setData(const base::Value& message);
    // At least 64; the text's height and 45.
    static double getCellHeightWith(const base::Value& message);
    void setDelegate(std::weak_ptr<MessageCellActionDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& desLabel() const { return desLabel_; }
    const std::shared_ptr<ui::ImageView>& lineView() const { return lineView_; }
    const std::shared_ptr<KNUserHead>& headView() const { return headView_; }

protected:
    void tell(void (MessageCellActionDelegate::*action)(const base::Value&));
    static std::shared_ptr<ui::Button> makeButton(const gfx::Rect& frame, std::string title, bool blue);

    base::Value messageData_;
    std::weak_ptr<MessageCellActionDelegate> delegate_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::Label> desLabel_;
    std::shared_ptr<ui::ImageView> lineView_;
};

// A join request: agree and refuse, or the answer given.
class KNLBSApplyJoinGroupMessageCell : public KNLBSMessageItemCell {
public:
    static constexpr std::string_view kReuseIdentifier = "resuseIdentifier1";
    using KNLBSMessageItemCell::KNLBSMessageItemCell;
    void setData(const base::Value& message) override;
    const std::shared_ptr<ui::Button>& agreeButton() const { return agreeButton_; }
    const std::shared_ptr<ui::Button>& refuseButton() const { return refuseButton_; }

private:
    std::shared_ptr<ui::Button> agreeButton_;
    std::shared_ptr<ui::Button> refuseButton_;
};

// A creation result: into the group chat.
class KNLBSCreateGroupSuccessCell : public KNLBSMessageItemCell {
public:
    static constexpr std::string_view kReuseIdentifier = "resuseIdentifier0";
    using KNLBSMessageItemCell::KNLBSMessageItemCell;
    void setData(const base::Value& message) override;
    const std::shared_ptr<ui::Button>& enterGroupChatButton() const { return enterGroupChat_; }

private:
    std::shared_ptr<ui::Button> enterGroupChat_;
};

class KNLBSMessageModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "news/newsList";
    void getMoreLBSMessage();
    void didFinishLoad(const base::Value& reply) override;
};

class KNLBSGroupMessageListViewController : public KNNavigationViewController,
                                            public KNNavigationViewControllerDelegate,
                                            public KNModelDelegate,
                                            public ui::TableViewDataSource {
public:
    static constexpr std::string_view kClassName = "KNLBSGroupMessageListViewController";
    static constexpr std::string_view kTitle = "群消息";
    static constexpr std::string_view kEmptyText = "暂无群系统消息";
    static constexpr std::string_view kClearQuestion = "你确定要清空群系统消息?";
    static constexpr std::string_view kSystemTargetId = "99999999";

    static void registerClass();
    void initWithParams(const base::Value& params) override;
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    // The rows' buttons, from their listener.
    void agreeButtonClicked(const base::Value& message) { handleInvitedMessage(message, true); }
    void refuseButtonClicked(const base::Value& message) { handleInvitedMessage(message, false); }
    void enterGroupChat(const base::Value& message);
    void onDeleteAllMessage();
    void clearAll();

    // The fetched rows not held yet go in front, in their order; a row without an id only into an empty list.
    static void clearDuplicateMessageToTarget(std::vector<base::Value>& target, const std::vector<base::Value>& source);
    const std::vector<base::Value>& messageList() const { return messageList_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KVAlertView>& clearAlert() const { return clearAlert_; }

private:
    void handleInvitedMessage(const base::Value& message, bool accepted);
    // The store's rows that arrived meanwhile join the list, then the list is written.
    void saveToLocal();
    void showLoading(const std::string& text);
    void hideLoading();

    std::vector<base::Value> messageList_;
    std::shared_ptr<KNLBSMessageModel> messageModel_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MessageCellActionDelegate> cellsListener_;
    std::shared_ptr<KVAlertView> clearAlert_;
    std::shared_ptr<KCBaseRequest> answerRequest_;
    ui::HUDPtr loadingHUD_;
};
