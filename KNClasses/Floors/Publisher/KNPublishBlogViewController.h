#pragma once
// The blog editor: a one-line title over the body, sent as "blog/add". The counter follows whichever field
// has the keyboard (title at most 100, body at most 20000); the bottom bar offers only emoticons, and only to
// the body.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

#include "platform/ui/TextField.h"

class KNPublishBlogViewController : public KNPublishBigCommentViewController, public ui::TextFieldDelegate {
public:
    static constexpr int32_t kTitleLimit = 100;
    static constexpr int32_t kBodyLimit = 20000;
    static constexpr double kTitleHeight = 44;
    static constexpr int64_t kNoTitleCode = 40053;
    static constexpr int64_t kNoBodyCode = 40054;
    static constexpr int64_t kTitleTooLongCode = 40062;
    static constexpr std::string_view kBodyTooLongText = "您输入的字数应少于20000个字，请编辑后重试";

    KNPublishBlogViewController();

    void loadView() override;
    void viewDidLoad() override;

    const std::shared_ptr<ui::TextField>& blogTitleField() const { return blogTitleField_; }

    bool textViewShouldBeginEditing(ui::TextView& textView) override;
    bool textFieldShouldBeginEditing(ui::TextField& textField) override;
    // A return moves to the body; the counter shows the title as it will be.
    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;
    // Text from a panel goes to the field that had the keyboard: inserted into the body, appended to the title.
    void onUpdateText(const std::string& text, int kind) override;
    void publisherBottomButtonClick(ui::Button& button, int code) override;

    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;

private:
    enum class Field { None, Body, Title };

    std::shared_ptr<ui::TextField> blogTitleField_;
    Field firstResponder_ = Field::None;
    std::shared_ptr<KVAlertView> tooLongAlert_;
};
