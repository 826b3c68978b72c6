/*
 * Builds the blocks of a group's page: head, information, members, switches and single rows. The
 * base view supplies the background, skinned labels and tappable rows, and each block's
 * createSubviews() puts its content together from them. Blocks that show group data read item_
 * without a check, so it must be set before they are built. Taps and switch changes go through
 * tell() to the delegate, which does the work. The update methods use the labels and switches made
 * by createSubviews(), so they must come after it.
 */
#include "KNClasses/Groups/KNCommonGroupView.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Button.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace {

gfx::Font groupBlockTitleFont(double size) {
    // A device without the named font gets the system font of the same size.
    return gfx::Font::fontWithName("Heiti SC", size).value_or(gfx::Font::systemFont(size));
}

gfx::Color groupBlockColour(std::string_view key, gfx::Color fallback) {
    return KCResManager::sharedInstance()->colorForKey(key).value_or(fallback);
}

gfx::ImagePtr groupBlockImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

// Counts UTF-8 code points, not bytes: continuation bytes have the form 10xxxxxx and are skipped.
// "群主" is 6 bytes and counts as 2.
size_t groupBlockCharacters(const std::string& text) {
    size_t count = 0;
    for (const unsigned char c : text) {
        count += (c & 0xC0) != 0x80;
    }
    return count;
}

} // namespace

// Has to run before the head block's createSubviews(), which uses backgroundView_ to take it out
// again.
void KNCommonGroupView::setUpBackground() {
    const auto image = groupBlockImage("profile_section_bg");
    backgroundView_ = ui::ImageView::create(bounds());
    // The block stays white and rounded where the skin's picture does not reach.
    backgroundView_->setBackgroundColor(gfx::Color::whiteColor());
    backgroundView_->layer()->setCornerRadius(4);
    if (image) {
        // The caps stay inside the skin's picture, which may be smaller than the caps the block asks for.
        const gfx::Size size = image->size();
        // Each cap is at most half the picture: a 40 by 50 picture gets caps of 20 and 25, a 100
        // by 100 one the full 24 and 31.
        backgroundView_->setImage(image->stretchable(std::min(24, static_cast<int>(size.width / 2)),
                                                     std::min(31, static_cast<int>(size.height / 2))));
    }
    // Index 0 keeps the background behind whatever the block has or adds later.
    insertSubview(backgroundView_, 0);
}

void KNCommonGroupView::tell(const std::function<void(KNProfileUpdateProtocol&)>& call) const {
    // The locked pointer keeps the delegate alive during the call, even if the call closes its
    // screen. Without a delegate the action is dropped.
    if (const auto delegate = delegate_.lock()) {
        call(*delegate);
    }
}

// Sets neither font nor text colour; the callers choose those.
std::shared_ptr<ui::Label> KNCommonGroupView::commenLabelWithText(const std::string& text,
                                                                  const gfx::Rect& frame) const {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setBackgroundColor(gfx::Color::clearColor());
    return label;
}

std::shared_ptr<ui::ImageView> KNCommonGroupView::tailImageViewWithRect(const gfx::Rect& frame) const {
    auto arrow = ui::ImageView::create(frame);
    arrow->setImage(groupBlockImage("profile_arrow"));
    return arrow;
}

std::shared_ptr<ui::ImageView> KNCommonGroupView::cellLineImageViewWithFrame(const gfx::Rect& frame) const {
    auto line = ui::ImageView::create(frame);
    line->setImage(groupBlockImage("profile_splitline"));
    return line;
}

std::shared_ptr<ui::Label> KNCommonGroupView::titleLabel(const std::string& text, const gfx::Rect& frame) const {
    auto label = commenLabelWithText(text, frame);
    label->setFont(groupBlockTitleFont(15));
    label->setTextColor(groupBlockColour("colorGroupTitle", gfx::Color::rgb255(51, 51, 51)));
    return label;
}

std::shared_ptr<ui::Label> KNCommonGroupView::contentLabel(const std::string& text, const gfx::Rect& frame) const {
    auto label = commenLabelWithText(text, frame);
    label->setFont(gfx::Font::systemFont(15));
    label->setTextColor(groupBlockColour("colorGroupContent", gfx::Color::rgb255(128, 128, 128)));
    // Right-aligned because the values in the rows end at x = 275, where the arrow begins.
    label->setTextAlignment(gfx::TextAlignment::Right);
    return label;
}

// Adds one row across the block and returns it, so that the caller can put values into it in the
// row's own coordinates. A row that is not tappable gets neither arrow nor recognizer, and its tap
// argument goes unused.
std::shared_ptr<ui::View> KNCommonGroupView::addRow(double y, double height, const std::string& title, bool tappable,
                                                    bool splitLine, std::function<void(KNProfileUpdateProtocol&)> tap) {
    auto row = ui::View::create(gfx::Rect(2, y, kRowWidth, height));
    row->setBackgroundColor(gfx::Color::clearColor());
    row->addSubview(titleLabel(title, gfx::Rect(9, 15, 60, 20)));
    if (tappable) {
        row->addSubview(tailImageViewWithRect(gfx::Rect(275, 18, 15, 15)));
        // The view holds the row and the row holds the recognizer, so a strong pointer in the
        // callback would keep the view alive for good.
        const std::weak_ptr<KNCommonGroupView> weak = std::static_pointer_cast<KNCommonGroupView>(shared_from_this());
        row->addGestureRecognizer(ui::TapGestureRecognizer::create([weak, tap](ui::TapGestureRecognizer&) {
            if (const auto self = weak.lock()) {
                self->tell(tap);
            }
        }));
    }
    if (splitLine) {
        // The line takes the last point inside the row's height, so the next row can start at y +
        // height.
        row->addSubview(cellLineImageViewWithFrame(gfx::Rect(0, height - 1, kRowWidth, 1)));
    }
    addSubview(row);
    return row;
}

// --- Head

void KNHeadSectionView::createSubviews() {
    // The head has no block background.
    backgroundView_->removeFromSuperview();
    headImageView_ = ui::ImageView::create(gfx::Rect(12, 16, 50, 50));
    UIImageViewWebCache::setImageWithURL(headImageView_, item_->groupImageHeadUrl, groupBlockImage("room_default_pic"));
    headImageView_->setUserInteractionEnabled(true);
    const std::weak_ptr<KNHeadSectionView> weak = std::static_pointer_cast<KNHeadSectionView>(shared_from_this());
    // The picture's tap is wired for every groupType_; only the name button below is limited to
    // type 0.
    UIImageViewWebCache::addTargetForTouch(headImageView_, [weak](ui::TapGestureRecognizer&) {
        if (const auto self = weak.lock()) {
            self->tell([](KNProfileUpdateProtocol& d) { d.updateGroupHeadImage(); });
        }
    });
    addSubview(headImageView_);
    aGroupNameLabel_ = commenLabelWithText(item_->groupName, gfx::Rect(72, 19, 192, 21));
    aGroupNameLabel_->setFont(groupBlockTitleFont(18));
    aGroupNameLabel_->setTextColor(groupBlockColour("colorGroupTitle", gfx::Color::rgb255(51, 51, 51)));
    addSubview(aGroupNameLabel_);
    aGroupIDLabel_ = KNGroupPasteLabel::create(gfx::Rect(72, 45, 192, 21));
    aGroupIDLabel_->setText(item_->groupNumber);
    aGroupIDLabel_->setFont(groupBlockTitleFont(15));
    aGroupIDLabel_->setTextColor(groupBlockColour("colorGroupContent", gfx::Color::rgb255(128, 128, 128)));
    addSubview(aGroupIDLabel_);
    if (groupType_ == 0) {
        changeNameBtn_ = ui::Button::create(gfx::Rect(251, 4, 50, 50));
        changeNameBtn_->setImage(groupBlockImage("lbsgroupnameedit"));
        // Captures this without ownership, which relies on the button not outliving the view that
        // holds it.
        changeNameBtn_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) {
            tell([](KNProfileUpdateProtocol& d) { d.updateGroupName(); });
        });
        addSubview(changeNameBtn_);
    }
}

// Refreshes the name only. The number label keeps its text, and a new picture comes through
// updateHeadImage(). A null item changes nothing.
void KNHeadSectionView::updateSubviewContent(const KNGroupItemPtr& item) {
    if (item) {
        item_ = item;
        aGroupNameLabel_->setText(item->groupName);
    }
}

void KNHeadSectionView::updateHeadImage(const gfx::ImagePtr& image) {
    headImageView_->setImage(image);
}

// --- Information

void KNGroupInfoView::createSubviews() {
    // The item's groupType decides which rows exist; the view's own groupType_ decides what can be
    // edited. A group with a place has rows at 0, 50, 100 and 150, one without only at 0 and 50.
    const bool placed = item_->groupType != 0;
    rows_.push_back(addRow(0, 50, "群主", true, true, [](KNProfileUpdateProtocol& d) { d.enterGroupAdminProfile(); }));
    // The first entry of adminList is shown as the owner. An empty list gives a null pointer, and
    // the row then has an empty name and an empty picture address.
    const auto& owner = item_->adminList.empty() ? nullptr : item_->adminList.front();
    const std::string name = owner ? owner->userName : std::string();
    gfx::Rect nameFrame(200, 15, 75, 21);
    // A name under six characters gets a box of its own width, so the picture sits right beside
    // it. A name 45 wide starts at 230 and the picture at 190, leaving a gap of 5. Longer names
    // get the fixed box of 75 from x = 200. The measuring font must stay the same as the one
    // contentLabel() sets.
    if (groupBlockCharacters(name) < 6) {
        const double width = gfx::TextMeasure::sizeOfLine(name, gfx::Font::systemFont(15)).width;
        nameFrame = gfx::Rect(275 - width, 15, width, 21);
    }
    ownerNameLabel_ = contentLabel(name, nameFrame);
    rows_.back()->addSubview(ownerNameLabel_);
    ownerHeadView_ = ui::ImageView::create(gfx::Rect(nameFrame.x() - 40, 7, 35, 35));
    UIImageViewWebCache::setImageWithURL(ownerHeadView_, owner ? owner->userHeadUrl : std::string(),
                                         groupBlockImage("room_default_pic"));
    rows_.back()->addSubview(ownerHeadView_);
    if (placed) {
        rows_.push_back(
            addRow(50, 50, "位置", true, true, [](KNProfileUpdateProtocol& d) { d.enterLocationDetail(); }));
        auto place = contentLabel(item_->poiName, gfx::Rect(100, 15, 175, 21));
        // rows_.back() is the row just pushed, so values have to be added before the next row is.
        rows_.back()->addSubview(place);
        rows_.push_back(
            addRow(100, 50, "分享此群", true, true, [](KNProfileUpdateProtocol& d) { d.enterQRCodeDetail(); }));
        auto code = ui::ImageView::create(gfx::Rect(254, 14, 21, 21));
        code->setImage(groupBlockImage("icon_qrcode"));
        rows_.back()->addSubview(code);
    }
    // Only the owner edits the introduction.
    const bool editable = groupType_ == 0;
    // The introduction moves up to 50 when the place and share rows are absent. Being the last
    // row, it has no line under it.
    rows_.push_back(addRow(placed ? 150 : 50, 100, "群介绍", editable, false,
                           [](KNProfileUpdateProtocol& d) { d.updateGroupDescription(); }));
    descriptionLabel_ = commenLabelWithText(item_->groupDescription, gfx::Rect(9, 50, 270, 40));
    descriptionLabel_->setFont(gfx::Font::systemFont(15));
    descriptionLabel_->setTextColor(groupBlockColour("colorGroupContent", gfx::Color::rgb255(128, 128, 128)));
    // Zero means no limit on lines; the box 40 high sets the limit, and the tail of a longer text
    // is cut.
    descriptionLabel_->setNumberOfLines(0);
    descriptionLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    rows_.back()->addSubview(descriptionLabel_);
}

// Only the introduction is refreshed; the owner, place and share rows stay as they were built.
void KNGroupInfoView::updateSubviewContent(const KNGroupItemPtr& item) {
    if (item) {
        item_ = item;
        descriptionLabel_->setText(item->groupDescription);
    }
}

// --- Members

void KNGroupMemberView::createSubviews() {
    auto top = ui::View::create(gfx::Rect(2, 0, kRowWidth, 48));
    top->addSubview(titleLabel("群成员", gfx::Rect(10, 14, 51, 21)));
    // Shows members against capacity, such as "12/50". It is written once here;
    // resetImageViewList() changes the heads but not this text.
    countLabel_ =
        contentLabel(std::to_string(item_->groupMemberCount) + "/" + std::to_string(item_->groupMemberCapacity),
                     gfx::Rect(200, 13.5, 75, 21));
    top->addSubview(countLabel_);
    top->addSubview(cellLineImageViewWithFrame(gfx::Rect(0, 47, kRowWidth, 1)));
    addSubview(top);
    headsRow_ = ui::View::create(gfx::Rect(2, 48, kRowWidth, 62));
    imageListView_ = ui::View::create(gfx::Rect(10, 12, 268, 35));
    // The heads take no touches themselves, so a tap on one reaches the recognizer of the whole
    // row.
    imageListView_->setUserInteractionEnabled(false);
    headsRow_->addSubview(imageListView_);
    headsRow_->addSubview(tailImageViewWithRect(gfx::Rect(275, 22, 15, 15)));
    const std::weak_ptr<KNGroupMemberView> weak = std::static_pointer_cast<KNGroupMemberView>(shared_from_this());
    headsRow_->addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        if (const auto self = weak.lock()) {
            self->tell([](KNProfileUpdateProtocol& d) { d.listGroupMembers(); });
        }
    }));
    addSubview(headsRow_);
}

void KNGroupMemberView::resetImageViewList(const std::vector<KNGroupMemberItemPtr>& members) {
    // Goes through a copy of the list, because removing a head changes the subviews being walked.
    for (const auto& head : std::vector(imageListView_->subviews())) {
        head->removeFromSuperview();
    }
    // Heads are 35 wide and 56 apart. The fifth starts at 224 and ends at 259, inside the list's
    // 268; a sixth would start at 280, beyond it.
    for (size_t i = 0; i < members.size() && i < kMostHeads; ++i) {
        auto head = ui::ImageView::create(gfx::Rect(static_cast<double>(i) * 56, 0, 35, 35));
        // A null member still takes its place in the row, with an empty address and the
        // placeholder picture.
        UIImageViewWebCache::setImageWithURL(head, members[i] ? members[i]->userHeadUrl : std::string(),
                                             groupBlockImage("friend-profile_bg"));
        head->layer()->setShadowColor(gfx::Color::darkGrayColor());
        head->layer()->setShadowOffset(gfx::Size(0, 1));
        head->layer()->setShadowOpacity(0.3);
        head->layer()->setShadowRadius(2);
        imageListView_->addSubview(head);
    }
}

// --- Notice switch

void KNGroupMessageSwitch::createSubviews() {
    addSubview(titleLabel("新消息通知", gfx::Rect(10, 12, 150, 20)));
    messageStatusSwitch_ = ui::Switch::create(gfx::Rect(211, 8, 79, 27));
    // Only the value 1 shows as on; any other type shows as off.
    messageStatusSwitch_->setOn(item_->messageNotifyType == 1);
    messageStatusSwitch_->addTarget(this, ui::ControlEventValueChanged, [this](ui::Control&) {
        // The switch has already moved when this runs, so the delegate gets the new state. item_
        // is not changed here: a later updateSubviewContent() sets the switch from the item it is
        // given, which can move it back.
        const bool on = messageStatusSwitch_->isOn();
        tell([on](KNProfileUpdateProtocol& d) { d.updateGroupMessageStatus(on); });
    });
    addSubview(messageStatusSwitch_);
}

void KNGroupMessageSwitch::updateSubviewContent(const KNGroupItemPtr& item) {
    if (item) {
        item_ = item;
        messageStatusSwitch_->setOn(item->messageNotifyType == 1);
    }
}

// --- Settings row

void KNGroupSettingsButtonView::createSubviews() {
    // The returned row need not be kept, since the view holds it as a subview.
    addRow(0, 50, std::string(kTitle), true, false, [](KNProfileUpdateProtocol& d) { d.enterSettingsDetail(); });
}

// --- Public switch and report row

void KNGroupOpenView::createSubviews() {
    addSubview(titleLabel(std::string(kTitle), gfx::Rect(10, 12, 150, 20)));
    messageStatusSwitch_ = ui::Switch::create(gfx::Rect(211, 8, 79, 27));
    // As with the notices, only the value 1 counts as on.
    messageStatusSwitch_->setOn(item_->groupVisibleState == 1);
    messageStatusSwitch_->addTarget(this, ui::ControlEventValueChanged, [this](ui::Control&) {
        const bool on = messageStatusSwitch_->isOn();
        tell([on](KNProfileUpdateProtocol& d) { d.setGroupVisualStatus(on); });
    });
    addSubview(messageStatusSwitch_);
}

// Lets the page set the switch from outside, for example back to its earlier state. Only the
// control moves; groupVisibleState in item_ stays as it was.
void KNGroupOpenView::setSwitchStatusTo(bool on) {
    messageStatusSwitch_->setOn(on, true);
}

void KNGroupReportView::createSubviews() {
    // This row is 45 high, not 50; the title, from 15 to 35, and the arrow, from 18 to 33, still
    // fit.
    addRow(0, 45, std::string(kTitle), true, false, [](KNProfileUpdateProtocol& d) { d.showReportActionSheet(); });
}
