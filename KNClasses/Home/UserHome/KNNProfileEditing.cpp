/*
 * Stateless helpers for the profile forms, covering both the save call and the look of the rows.
 * send completes the caller's parameters and starts the request, and isSaved judges the reply it
 * brings. On the drawing side, formCell lays a plate and split line into a new cell and moves the
 * form's own row view onto it.
 */
#include "KNClasses/Home/UserHome/KNNProfileEditing.h"

#include "KNClasses/Home/UserHome/KNNProfileRows.h"

#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdlib>

std::shared_ptr<KCBaseRequest> KNNProfileUpdate::send(base::Dictionary params, int64_t type,
                                                      KCBaseRequest::CompletionCallback onReply,
                                                      KCBaseRequest::ErrorCallback onError) {
    params.set("session_key", KCMainUser::sharedInstance()->sessionKey());
    // The bits of all changed parts are combined by the caller: birthday and gender together give
    // 8 + 16 = 24.
    params.set("type", type);
    auto request = KCBaseRequest::create();
    request->setOnCompletion(std::move(onReply));
    // A caller with its own error handler shows the failure itself, so the request's automatic
    // display is turned off to avoid two messages. Without a handler that setting is left alone.
    if (onError) {
        request->setAutoShowError(false);
        request->setOnError(std::move(onError));
    }
    request->sendQuery(params, kMethod);
    // The caller keeps this to be able to cancel, as sendUpdate does.
    return request;
}

bool KNNProfileUpdate::isSaved(const base::Value& reply) {
    const base::Value& result = reply["result"];
    if (const auto text = result.asString()) {
        // The copy gives strtoll a terminated string. Text that does not start with a number reads
        // as 0 and so counts as not saved.
        return std::strtoll(std::string(*text).c_str(), nullptr, 10) == 1;
    }
    return result.asInt64() == 1;
}

void KNNProfileUpdate::showSaveButton(KNNavigationBar& bar, std::function<void()> save) {
    KCResManager& skin = *KCResManager::sharedInstance();
    bar.setRightButtonEnable(true);
    const auto& button = bar.rightButton();
    button->setFrame({button->frame().x(), button->frame().y(), 50, 44});
    if (const auto image = skin.imageForKey("navigationbar_btn_bg")) {
        // The left cap is half the picture's width, 10 for one 20 wide, so the ends keep their
        // shape when stretched to the button.
        button->setBackgroundImage(image->stretchable(static_cast<int>(image->size().width / 2), 0),
                                   ui::ControlStateNormal);
    }
    button->setTitle("保存", ui::ControlStateNormal);
    skin.setButton(button.get(), "3NavigationBarTitleButton", false);
    // `save` must not be empty, since calling an empty std::function throws.
    button->addTarget(&bar, ui::ControlEventTouchUpInside, [save = std::move(save)](ui::Control&) { save(); });
}

std::shared_ptr<ui::TextField> KNNProfileUpdate::makeTextField(const gfx::Rect& frame, double labelWidth,
                                                               const std::string& title, int tag,
                                                               const std::weak_ptr<ui::TextFieldDelegate>& delegate) {
    const KCResManager& skin = *KCResManager::sharedInstance();
    auto label = ui::Label::create(gfx::Rect(0, 0, labelWidth, frame.height()));
    label->setText(title);
    label->setFont(gfx::Font::systemFont(15));
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(skin.colorForKey("profileHeaderColor").value_or(gfx::Color::white(0.3)));
    auto field = ui::TextField::create(frame);
    field->setLeftView(label);
    // A left view is not shown by default, so without this the row would have no title.
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    field->setFont(gfx::Font::systemFont(13));
    field->setTextColor(skin.colorForKey("profileRowColor").value_or(gfx::Color::white(0.2)));
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    field->setPlaceholder(std::string(kPlaceholder));
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setBackgroundColor(gfx::Color::clearColor());
    field->setDelegate(delegate);
    field->setTag(tag);
    return field;
}

void KNNProfileUpdate::addRowPlate(ui::View& content, size_t row, size_t count, gfx::Size size, double ruleY) {
    // The first test wins, so a single row gets the top plate. With three rows the plates are 0,
    // 1, 2. Comparing row + 1 avoids the unsigned wrap that count - 1 would have at zero.
    const char* plate = row == 0 ? "profile_cell_bg_0" : row + 1 == count ? "profile_cell_bg_2" : "profile_cell_bg_1";
    auto ground = ui::ImageView::create(gfx::Rect(0, 0, size.width, size.height));
    ground->setImage(profilerows::stretchableSkinImage(plate, 152, 6));
    content.addSubview(ground);
    if (row + 1 < count) {
        addSplitLine(content, size.width, ruleY);
    }
}

void KNNProfileUpdate::addSplitLine(ui::View& content, double width, double y) {
    // The line spans the row less its margins, whatever the picture's own width.
    const auto rule = profilerows::stretchableSkinImage("profile_splitline", 1, 0);
    auto line = ui::ImageView::create(
        gfx::Rect(profilerows::kLeftMargin, y, width - 2 * profilerows::kLeftMargin, rule ? rule->size().height : 1));
    // Without the skin picture the image view stays one high and draws nothing.
    line->setImage(rule);
    content.addSubview(line);
}

ui::TableViewCellPtr KNNProfileUpdate::formCell(ui::TableView&, size_t row, size_t count, gfx::Size size,
                                                const ui::ViewPtr& rowView) {
    // Not reused: each row's views live in the form, not in the cell.
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(gfx::Color::clearColor());
    // The split line takes the row's last unit: y 42 in a row 43 high.
    addRowPlate(*cell->contentView(), row, count, size, size.height - 1);
    if (rowView) {
        // When the table asks for a row again, its view still sits in the earlier cell and has to
        // leave it. It is added after the plate so that it lies on top; a null view leaves just
        // the plate.
        rowView->removeFromSuperview();
        cell->contentView()->addSubview(rowView);
    }
    return cell;
}
