/*
 * Draws one group's row from a reply dictionary. The helpers at the top read fields leniently,
 * since a number may arrive as text. setData() then works from left to right and from top to
 * bottom: each part is made on the first fill, and its frame is set on every fill from the frames
 * of the parts before it. An empty frame stands for a hidden part, which hideDistance() and the
 * placing of the marks rely on.
 */
#include "KNClasses/Floors/GroupsShared/KNLBSGroupItemCell.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/NumberCast.h"
#include "platform/gfx/Screen.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Reads a number, or a text by its leading number: "12" gives 12 and "abc" gives 0. Only an empty
// text or another kind of value gives nothing, so callers add their own default.
std::optional<double> groupCellNumber(const base::Value& value) {
    if (const auto number = value.asDouble()) {
        return number;
    }
    if (const auto text = value.asString(); text && !text->empty()) {
        return std::strtod(std::string(*text).c_str(), nullptr);
    }
    return std::nullopt;
}

// A number turns into text with six decimals, 2 into "2.000000". That is enough to tell whether a
// field is filled; a null gives an empty text.
std::string groupCellText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    return value.isNumber() ? std::to_string(value.asDouble().value_or(0)) : std::string();
}

// The part is copied because strtol needs a terminated text, which a view into "1|0" is not.
bool groupCellFlag(std::string_view part) {
    return std::strtol(std::string(part).c_str(), nullptr, 10) != 0 || part == "true" || part == "YES";
}

std::shared_ptr<ui::Label> groupCellLabel() {
    auto label = ui::Label::create();
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    return label;
}

} // namespace

KNLBSGroupItemCell::KNLBSGroupItemCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    // At y 85 the line fills the last point of the 86-point row. The tag is how hideSeparateLine()
    // finds it, as no field keeps it.
    auto separator = ui::ImageView::create(gfx::Rect(0, 85, 320, 1));
    separator->setImage(KCResManager::sharedInstance()->imageForKey("chatcelline"));
    separator->setTag(kSeparatorTag);
    contentView()->addSubview(separator);
}

// A missing or unreadable distance counts as 0 and gives "0m"; 0.5 gives "500m" and 1.5 gives
// "1.50km".
std::string KNLBSGroupItemCell::getDistance(const base::Value& kilometres) {
    const double d = groupCellNumber(kilometres).value_or(0);
    char text[32];
    if (d < 1) {
        std::snprintf(text, sizeof text, "%dm", base::saturatingCast<int>(d * 1000));
    } else {
        std::snprintf(text, sizeof text, "%.2fkm", d);
    }
    return text;
}

// A value that is no dictionary leaves the row untouched. The order of the blocks matters, since
// the second line hangs on the name's frame, the distance on the count's and the marks on the
// distance's.
void KNLBSGroupItemCell::setData(const base::Value& group) {
    if (!group.isDictionary()) {
        return;
    }
    auto& skin = *KCResManager::sharedInstance();
    const double p = headViewLeftPadding_;
    const double screenWidth = gfx::Screen::size().width;
    cellData_ = group;
    isJoined_ = groupCellNumber(group["has_already_joined"]).value_or(0) != 0;
    groupType_ = base::saturatingCast<int32_t>(groupCellNumber(group["group_type"]).value_or(0));
    groupId_ = base::saturatingCast<int64_t>(groupCellNumber(group["group_id"]).value_or(0));
    std::string name = groupCellText(group["group_name"]);
    if (name.empty()) {
        name = "群" + std::to_string(groupId_);
    }

    // Both head views are made together, so one test covers them; the background is added first to
    // lie beneath the picture.
    if (!headViewBackground_) {
        headViewBackground_ = ui::ImageView::create(gfx::Rect(p, 5, 76, 76));
        headViewBackground_->setImage(skin.imageForKey("lbs_item_cell_head_default"));
        contentView()->addSubview(headViewBackground_);
        headView_ = KNUserHead::create(gfx::Rect(p + 3, 7, 70, 70));
        contentView()->addSubview(headView_);
    }
    const std::string headUrl = groupCellText(group["group_img_url"]);
    const auto placeholder = skin.imageForKey("lbs_group_head_default");
    // A picture sits inside the 76-point background as 70 by 70; without an address the
    // placeholder takes the background's whole frame. Both branches set the frame because a reused
    // row may come from the other one.
    if (!headUrl.empty()) {
        headView_->setFrame(gfx::Rect(p + 3, 7, 70, 70));
        headView_->setImageWithResetURL(headUrl, gfx::Size(70, 70), placeholder);
    } else {
        headView_->setFrame(headViewBackground_->frame());
        headView_->setImageWithResetURL("", gfx::Size(70, 70), placeholder);
    }

    if (!groupNameLabel_) {
        groupNameLabel_ = groupCellLabel();
        skin.setLabel(groupNameLabel_.get(), "chatusername");
        contentView()->addSubview(groupNameLabel_);
    }
    groupNameLabel_->setText(name);
    // The text must be set before it is measured. With padding 10 on a 320-point screen the name
    // starts at 95 and gets at most 195 points.
    const gfx::Size fitted = groupNameLabel_->sizeThatFits(gfx::Size(screenWidth - 30 - (p + 85), 20));
    groupNameLabel_->setFrame(gfx::Rect(p + 85, 10, std::min(fitted.width, screenWidth - 30 - (p + 85)), 20));

    if (!memberIcon_) {
        memberIcon_ = ui::ImageView::create();
        contentView()->addSubview(memberIcon_);
        groupMemberCountLabel_ = groupCellLabel();
        contentView()->addSubview(groupMemberCountLabel_);
    }
    const double y = groupNameLabel_->frame().maxY() + 5;
    const int64_t members = base::saturatingCast<int64_t>(groupCellNumber(group["group_members_count"]).value_or(0));
    const int64_t capacity = base::saturatingCast<int64_t>(groupCellNumber(group["max_member_count"]).value_or(0));
    if (members >= 1) {
        // 85 of 100 members turn the count red, while exactly 80 of 100 do not. A capacity below 1
        // gives ratio 0, which avoids the division and keeps the normal colours.
        const float ratio = capacity >= 1 ? static_cast<float>(members) / static_cast<float>(capacity) : 0.0f;
        const bool nearlyFull = ratio > 0.8f;
        memberIcon_->setFrame(gfx::Rect(p + 85, y, 15, 15));
        memberIcon_->setImage(
            skin.imageForKey(nearlyFull ? "lbs_item_cell_member_icon_red" : "lbs_item_cell_member_icon"));
        groupMemberCountLabel_->setFrame(gfx::Rect(p + 105, y, 50, 20));
        skin.setLabel(groupMemberCountLabel_.get(), "lbsItemCellDistanceFont");
        if (nearlyFull) {
            // Set after the skin's style, so that the style cannot replace the red.
            groupMemberCountLabel_->setTextColor(
                skin.colorForKey("lbsItemCellMemberColor").value_or(gfx::Color::rgb255(230, 70, 60)));
        }
        groupMemberCountLabel_->setText(std::to_string(members) + "/" + std::to_string(capacity));
    } else {
        memberIcon_->setFrame(gfx::Rect());
        groupMemberCountLabel_->setFrame(gfx::Rect());
    }
    // With padding 10 a shown count ends at 165, so the distance starts at 170.
    const double afterCount = groupMemberCountLabel_->frame().maxX() + 5;

    if (!locationIcon_) {
        locationIcon_ = ui::ImageView::create();
        locationIcon_->setImage(skin.imageForKey("lbs_item_cell_location_icon"));
        contentView()->addSubview(locationIcon_);
        locationLabel_ = groupCellLabel();
        skin.setLabel(locationLabel_.get(), "lbsItemCellDistanceFont");
        contentView()->addSubview(locationLabel_);
    }
    const std::string distance = groupCellText(group["group_disatance"]);
    // Some replies may carry the word "null" as text; it hides the distance just as an empty field
    // does.
    if (!distance.empty() && distance != "null") {
        locationIcon_->setFrame(gfx::Rect(afterCount, y, 15, 15));
        locationLabel_->setFrame(gfx::Rect(afterCount + 20, y, 70, 18));
        locationLabel_->setText(getDistance(group["group_disatance"]));
    } else {
        locationIcon_->setFrame(gfx::Rect());
        locationLabel_->setFrame(gfx::Rect());
    }

    if (!groupHotIcon_) {
        groupHotIcon_ = ui::ImageView::create();
        groupHotIcon_->setImage(skin.imageForKey("lbs_item_cell_hot_icon"));
        contentView()->addSubview(groupHotIcon_);
        groupNewIcon_ = ui::ImageView::create();
        groupNewIcon_->setImage(skin.imageForKey("lbs_item_cell_new_icon"));
        contentView()->addSubview(groupNewIcon_);
    }
    // After the distance when it shows, so the marks never cover it.
    const double markX = locationLabel_->frame().isEmpty() ? afterCount : locationLabel_->frame().maxX() + 5;
    const std::string showType = groupCellText(group["show_type"]);
    const size_t bar = showType.find('|');
    // Hot wins over new: "1|0" and "1|1" show hot, "0|1" shows new. A text without a bar is read
    // whole as the hot flag, since substr() takes everything up to npos.
    const bool hot = !showType.empty() && groupCellFlag(std::string_view(showType).substr(0, bar));
    // The test for a bar must come before substr(), because npos + 1 wraps to 0 and would read the
    // hot part as the new one.
    const bool isNew = !hot && bar != std::string::npos && groupCellFlag(std::string_view(showType).substr(bar + 1));
    groupHotIcon_->setFrame(hot ? gfx::Rect(markX, y, 16, 16) : gfx::Rect());
    groupNewIcon_->setFrame(isNew ? gfx::Rect(markX, y, 24, 16) : gfx::Rect());

    if (!extraDesLabel_) {
        extraDesLabel_ = groupCellLabel();
        skin.setLabel(extraDesLabel_.get(), "lbsItemCellDescriptionFont");
        contentView()->addSubview(extraDesLabel_);
    }
    const std::string extra = groupCellText(group["extra"]);
    if (!extra.empty()) {
        extraDesLabel_->setText(extra);
        // On a 320-point screen with padding 10 this leaves 180 points.
        const double width = screenWidth - 100 - 2 * p - 20;
        const gfx::Size size = extraDesLabel_->sizeThatFits(gfx::Size(width, 18));
        extraDesLabel_->setFrame(gfx::Rect(p + 85, 58, std::min(size.width, width), 18));
    } else {
        extraDesLabel_->setText("");
        extraDesLabel_->setFrame(gfx::Rect());
    }
}

// Works on the frames the last setData() left, so it must follow each fill, which would bring the
// distance back. Before the first fill there are no parts and it does nothing; one test is enough,
// because a fill makes them all.
void KNLBSGroupItemCell::hideDistance() {
    if (!locationIcon_) {
        return;
    }
    locationIcon_->setFrame(gfx::Rect());
    locationLabel_->setFrame(gfx::Rect());
    // The mark moves up to the count.
    const double x = groupMemberCountLabel_->frame().maxX() + 5;
    for (const auto& mark : {groupHotIcon_, groupNewIcon_}) {
        // A hidden mark has an empty frame and must keep it; a shown one moves, for instance, from
        // 265 to 170.
        if (!mark->frame().isEmpty()) {
            mark->setFrame(gfx::Rect(x, mark->frame().minY(), mark->frame().width(), mark->frame().height()));
        }
    }
}

void KNLBSGroupItemCell::hideSeparateLine(bool hidden) {
    if (const auto line = contentView()->viewWithTag(kSeparatorTag)) {
        line->setHidden(hidden);
    }
}
