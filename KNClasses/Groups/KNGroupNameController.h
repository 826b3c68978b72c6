#pragma once
// The owner's editors of a group's name (4 to 10 characters) and introduction (10 to 100, with a counter).
// Each trims the text, closes without a request when nothing changed, refuses a length outside its limits
// with a message, sends one request at a time through the group manager, and only after the server accepted
// writes the record it was given, tells its delegate (the group's page) and closes.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>

class KNGroupProfileNameDelegate {
public:
    virtual ~KNGroupProfileNameDelegate() = default;
    virtual void changeGroupDetailName(const std::string& name) { (void)name; }
};

class KNGroupProfileDescriptionDelegate {
public:
    virtual ~KNGroupProfileDescriptionDelegate() = default;
    virtual void changeGroupDetailDescription(const std::string& text) { (void)text; }
};

// What the two editors share: the limits, the request and the messages.
class KNGroupProfileEditor : public KNNavigationViewController {
public:
    static constexpr std::string_view kWaitingText = "请求发送中，请稍后...";
    static constexpr double kMessageDelay = 1.3;

    bool isSendRequest() const { return isSendRequest_; }

protected:
    struct Limits {
        size_t least;
        size_t most;
        std::string_view tooShort;
        std::string_view tooLong;
        std::string_view failed;
    };
    void init(KNGroupItemPtr item, std::string old) {
        groupItem_ = std::move(item);
        old_ = std::move(old);
    }
    // Saves the trimmed text; `apply` writes the record and tells the delegate once the server accepted.
    void save(const std::string& typed, const Limits& limits, bool isName,
              std::function<void(KNGroupItem&, const std::string&)> apply);
    void showHudMessage(const std::string& text);
    virtual ui::ViewPtr messageView() const = 0;

    KNGroupItemPtr groupItem_;
    std::string old_;
    bool isSendRequest_ = false;
};

class KNGroupNameController : public KNGroupProfileEditor, public ui::TextFieldDelegate {
public:
    static constexpr std::string_view kTitle = "修改群名称";
    static constexpr std::string_view kPlaceholder = "请输入群名称";
    static constexpr std::string_view kTooShortText = "请输入群名称，4-10字";
    static constexpr std::string_view kTooLongText = "群名称不能多于10字";
    static constexpr std::string_view kFailedText = "群名称修改失败";

    void init(KNGroupItemPtr item) {
        const std::string name = item ? item->groupName : std::string();
        KNGroupProfileEditor::init(std::move(item), name);
    }
    void setDelegate(std::weak_ptr<KNGroupProfileNameDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadView() override;
    void changeGroupName();
    bool textFieldShouldReturn(ui::TextField& textField) override;

    const std::shared_ptr<ui::TextField>& groupNameTextField() const { return groupNameTextField_; }

private:
    ui::ViewPtr messageView() const override { return groupNameTextbkView_; }

    std::weak_ptr<KNGroupProfileNameDelegate> delegate_;
    std::shared_ptr<ui::TextField> groupNameTextField_;
    ui::ViewPtr groupNameTextbkView_;
};

class KNGroupDescriptionController : public KNGroupProfileEditor, public ui::TextViewDelegate {
public:
    static constexpr std::string_view kTitle = "修改群介绍";
    static constexpr std::string_view kHint = "介绍一下这个群吧";
    static constexpr std::string_view kTooShortText = "请输入群介绍，10-100字";
    static constexpr std::string_view kTooLongText = "群介绍不能多于100字";
    static constexpr std::string_view kFailedText = "群介绍修改失败";
    static constexpr size_t kMostCharacters = 100;

    void init(KNGroupItemPtr item) {
        const std::string text = item ? item->groupDescription : std::string();
        KNGroupProfileEditor::init(std::move(item), text);
    }
    void setDelegate(std::weak_ptr<KNGroupProfileDescriptionDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadView() override;
    void changeGroupDescription();
    void textViewDidChange(ui::TextView& textView) override;
    bool shouldChangeTextInRange(ui::TextView& textView, base::text::Range range, std::string_view text) override;

    const std::shared_ptr<ui::TextView>& groupDescriptionTextView() const { return groupDescriptionTextView_; }
    const std::shared_ptr<ui::Label>& groupCharacterCountLabel() const { return groupCharacterCountLabel_; }
    const std::shared_ptr<ui::Label>& groupMindLabel() const { return groupMindLabel_; }

private:
    ui::ViewPtr messageView() const override { return groupDescriptionTextView_; }
    void showCount();

    std::weak_ptr<KNGroupProfileDescriptionDelegate> delegate_;
    std::shared_ptr<ui::TextView> groupDescriptionTextView_;
    std::shared_ptr<ui::Label> groupCharacterCountLabel_;
    std::shared_ptr<ui::Label> groupMindLabel_;
};
