/*
 * Builds a fixed form of three text fields and sends their contents as one JSON text. loadView
 * creates the fields, fills them from the profile and remembers the starting texts; the table then
 * only places these ready-made fields into cells. On save the current texts are compared with the
 * remembered ones to decide what is sent. The row number ties together the key, title, keyboard,
 * field and starting text, so those arrays must keep the same order.
 */
#include "KNClasses/Home/UserHome/KNNEditContactInfoViewController.h"

#include "KNClasses/Home/UserHome/KNNProfileEditing.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"
#include "platform/gfx/Screen.h"

#include <utility>

KNNEditContactInfoViewController::KNNEditContactInfoViewController() : KNNProfileEditViewController(4, "联系方式") {}

KNNEditContactInfoViewController::~KNNEditContactInfoViewController() {
    // A reply still under way is of no use once the form is gone.
    if (request_) {
        request_->cancelRequest();
    }
}

void KNNEditContactInfoViewController::loadView() {
    tableView_ = makeFormTable("保存");

    static constexpr const char* kTitles[] = {"手机", "QQ", "个人网站"};
    // shared_from_this needs the controller to be owned by a shared_ptr already, so loadView must
    // not run from the constructor.
    const auto delegate = std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this());
    const auto& ways = originSource() ? originSource()->contactWays() : nullptr;
    for (size_t row = 0; row < fields_.size(); ++row) {
        fields_[row] = KNNProfileUpdate::makeTextField(gfx::Rect(0, 0, kTableWidth, kRowHeight), kLabelWidth,
                                                       kTitles[row], 0, delegate);
        if (ways) {
            if (const auto it = ways->find(kKeys[row]); it != ways->end()) {
                fields_[row]->setText(it->second);
            }
        }
        // Read back from the field and not from the profile, so that the later comparison is
        // between two texts from the same source. A row without a stored detail starts as an empty
        // text.
        firstTexts_[row] = fields_[row]->text();
    }
    static constexpr std::pair<ui::KeyboardType, ui::ReturnKeyType> kKeyboards[] = {
        {ui::KeyboardType::NumberPad, ui::ReturnKeyType::Next},
        {ui::KeyboardType::NumberPad, ui::ReturnKeyType::Next},
        {ui::KeyboardType::URL, ui::ReturnKeyType::Done}};
    for (size_t row = 0; row < fields_.size(); ++row) {
        ui::TextInputTraits traits = fields_[row]->textInputTraits();
        traits.keyboardType = kKeyboards[row].first;
        traits.returnKeyType = kKeyboards[row].second;
        fields_[row]->setTextInputTraits(traits);
    }
    tableView_->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(shared_from_this()));
    tableView_->reloadData();
}

int KNNEditContactInfoViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(fields_.size());
}

ui::TableViewCellPtr KNNEditContactInfoViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                             const ui::IndexPath& indexPath) {
    static const std::string kIdentifier = "asld;fk;al;skdfj";
    auto cell = tableView.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kIdentifier);
    }
    // A reused cell may still hold the field of another row. The loop runs over a copy of the list
    // because removeFromSuperview changes the original while it is being walked.
    for (const auto& subview : std::vector<ui::ViewPtr>(cell->contentView()->subviews())) {
        subview->removeFromSuperview();
    }
    if (const auto row = static_cast<size_t>(indexPath.row); row < fields_.size()) {
        cell->contentView()->addSubview(fields_[row]);
    }
    return cell;
}

bool KNNEditContactInfoViewController::textFieldShouldReturn(ui::TextField& textField) {
    textField.resignFirstResponder();
    return true;
}

void KNNEditContactInfoViewController::onClickSave() {
    base::Dictionary details;
    bool any = false;
    for (size_t row = 0; row < fields_.size(); ++row) {
        // With a starting text of "123", an emptied field is sent as "", while a field that was
        // empty and still is stays out of the dictionary.
        const std::string text = fields_[row]->text();
        // A cleared detail goes as an empty text: left out, the server would keep the old one.
        if (!text.empty() || !firstTexts_[row].empty()) {
            details.set(std::string(kKeys[row]), text);
            any = any || !text.empty() || text != firstTexts_[row];
        }
    }
    if (!any) {
        return;
    }
    // A second press replaces the first request, so only the latest save reports its outcome.
    if (request_) {
        request_->cancelRequest();
    }
    // The reply handler holds the form weakly, so a pending request does not keep it alive and a
    // late reply finds nothing to update.
    const std::weak_ptr<KNNEditContactInfoViewController> weak =
        std::static_pointer_cast<KNNEditContactInfoViewController>(shared_from_this());
    // The details are first written as JSON text, and that text is the value of a single
    // parameter, not a nested dictionary.
    request_ = KNNProfileUpdate::send(
        base::Dictionary{{"save_contactinfo", base::Value(base::Json::write(base::Value(std::move(details))))}},
        KNNProfileUpdate::kContact,
        [weak](const base::Value& reply) {
            if (const auto self = weak.lock()) {
                self->showSimpleHUD(std::string(KNNProfileUpdate::isSaved(reply) ? KNNProfileUpdate::kSaved
                                                                                 : KNNProfileUpdate::kNotSaved));
            }
        },
        nullptr);
}
