#pragma once
// The own contact details as a form: mobile number, QQ number and personal web site. "保存" sends the three
// texts as typed in one profile update (type 4, "save_contactinfo"), a cleared one as an empty text so that the
// server forgets it; a form that is empty and was empty sends nothing. The outcome shows as a short message; the
// form stays open and back leaves without a question.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNNProfileEditViewController.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <array>
#include <memory>
#include <string>

class KNNEditContactInfoViewController : public KNNProfileEditViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TextFieldDelegate {
public:
    static constexpr double kRowHeight = 44;
    static constexpr double kTableWidth = 304;
    static constexpr double kLabelWidth = 91;
    // The rows' keys, in row order.
    static constexpr std::array<std::string_view, 3> kKeys = {"mobile", "qq", "homepage"};

    KNNEditContactInfoViewController();
    ~KNNEditContactInfoViewController() override;
    // The profile whose contact details the form starts from.
    void setSourceData(std::shared_ptr<KNNProfileModel> profile) { setOriginSource(std::move(profile)); }

    void loadView() override;
    void onClickSave();
    void formRightAction() override { onClickSave(); }

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;

    const std::array<std::shared_ptr<ui::TextField>, 3>& fields() const { return fields_; }

private:
    std::shared_ptr<ui::TableView> tableView_;
    std::array<std::shared_ptr<ui::TextField>, 3> fields_;
    std::array<std::string, 3> firstTexts_;
    std::shared_ptr<KCBaseRequest> request_;
};
