/*
 * Turns profile data into stacked rows by carrying a running y downward: the header and each row
 * add their height, and the final y becomes the height of the frame. A concrete section hands
 * layoutFrame its title, edit picture and a row callback, which runs at once between the header
 * and the framing. Where a section overrides checkEnableShowSection, that must run before layout,
 * because layout reads the owner and content flags it stores. Taps leave through two stored
 * callbacks, so a section needs no knowledge of the page around it.
 */
#include "KNClasses/Home/UserHome/KNNProfileSections.h"

#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {

using namespace profilerows;

// The fallback of 0.2 white, a dark grey, applies when the skin has no such color.
gfx::Color rowColor() {
    return KCResManager::sharedInstance()->colorForKey("profileRowColor").value_or(gfx::Color::white(0.2));
}

// Some entry of the container holds something.
template <class Container> bool anyFilled(const std::shared_ptr<Container>& data) {
    // Null data counts as empty, and so does a map whose keys all lead to empty values.
    return data && std::any_of(data->begin(), data->end(), [](const auto& entry) { return !entry.second.empty(); });
}

} // namespace

KNNProfileSection::KNNProfileSection(const gfx::Rect& frame) : KNView(frame) {
    setBackgroundColor(gfx::Color::clearColor());
    // The picture and size follow in layoutFrame, because the height is known only after the rows
    // are built.
    backgroundImageView_ = ui::ImageView::create();
    addSubview(backgroundImageView_);
}

// The base version answers false, so a section is shown only if it overrides this. Overrides call
// it first, since it also resets hasContent_, and then work out their own flag.
bool KNNProfileSection::checkEnableShowSection(bool currentUserIsOwner) {
    isOwner_ = currentUserIsOwner;
    hasContent_ = false;
    return false;
}

// Without a picture the header gets neither a button nor a tap target. Calling shared_from_this
// means the section must already be owned by a shared_ptr, so this cannot run from a constructor.
double KNNProfileSection::addHeader(double width, std::string_view title, gfx::ImagePtr image,
                                    gfx::ImagePtr highlighted) {
    header_ = KNNProfileHeader::create(gfx::Rect(0, 0, width, kHeaderHeight), title);
    if (image) {
        // The section holds the header and the button, so their handlers take it weakly; a strong
        // capture would let the section keep itself alive.
        std::weak_ptr<KNNProfileSection> weak = std::static_pointer_cast<KNNProfileSection>(shared_from_this());
        const auto edit = [weak] {
            if (const auto section = weak.lock()) {
                section->OnClickEdit();
            }
        };
        header_->setTarget(edit);
        const gfx::Size size = image->size();
        // The button is 20 wider than its picture and as high as the header: a picture 30 wide
        // gives a touch area 50 wide.
        editButton_ = ui::Button::create(gfx::Rect(0, 0, size.width + 20, kHeaderHeight));
        editButton_->setTag(sectionTag());
        editButton_->setImage(image, ui::ControlStateNormal);
        if (highlighted) {
            editButton_->setImage(highlighted, ui::ControlStateHighlighted);
        }
        // The header and the button share one handler, so a tap on either reaches the section's
        // OnClickEdit.
        editButton_->addTarget(this, ui::ControlEventTouchUpInside, [edit](ui::Control&) { edit(); });
        header_->addRightButton(header_->frame(), editButton_);
    }
    addSubview(header_);
    return kHeaderHeight;
}

// The y is the bottom edge of a row. The line starts one unit above it and adds no height, so
// callers do not advance y for it.
ui::ViewPtr KNNProfileSection::addBottomLine(double y) {
    // The line spans the section less its rounded corners, whatever the picture's own width.
    const auto image = stretchableSkinImage("profile_splitline", 1, 0);
    // A missing picture still yields a view of height 1, so lastLine_ is set in either case.
    const double height = image ? image->size().height : 1;
    auto line = ui::ImageView::create(gfx::Rect(kLeftMargin, y - 1, kSectionWidth - 2 * kLeftMargin, height));
    line->setImage(image);
    addSubview(line);
    // Each new line replaces this one, which leaves layoutFrame with the lowest line to take off.
    lastLine_ = line;
    return line;
}

double KNNProfileSection::addDefaultRowWithTitle(std::string_view text, double top, double) {
    auto label = rowLabel(text, gfx::Point(kLeftMargin, top));
    // The label keeps the width rowLabel gave it; only its height is stretched to the whole row.
    label->setFrame(gfx::Rect(kLeftMargin, top, label->frame().width(), kRowHeight));
    label->setLineBreakMode(gfx::LineBreakMode::Clip);
    addSubview(label);
    return kRowHeight;
}

// Puts two labels on the same row and returns the fixed row height, whatever the length of the
// value.
double KNNProfileSection::addSingleLineRow(double top, double width, std::string_view left, std::string_view right) {
    addDefaultRowWithTitle(left, top, width);
    // The value is measured against width - 99, so a section 300 wide leaves it 201. The label
    // then takes the measured width, and a longer text is cut at its tail.
    const gfx::Size size =
        gfx::TextMeasure::sizeForWidth(right, gfx::Font::systemFont(13), width - 99, gfx::LineBreakMode::TruncateTail);
    auto value = rowLabel(right, gfx::Point(kValueLeft, top));
    value->setFrame(gfx::Rect(kValueLeft, top, size.width, kRowHeight));
    value->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    addSubview(value);
    return kRowHeight;
}

// Returns the height the row really took, which callers must add to y, since a wrapped value can
// make the row higher than kRowHeight.
gfx::Size KNNProfileSection::addMultiLineRow(double top, double width, std::string_view left, std::string_view right) {
    addDefaultRowWithTitle(left, top, width);
    KNNCustomRichText text;
    text.setFontSize(13);
    text.setLineSpace(2);
    text.setSkipType(0);
    text.setRichText(right, width - 96);
    auto label = KNNCustomRichLabel::create();
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(rowColor());
    // Font size 13 and line space 2 repeat what the text object was given above, so the drawn
    // lines agree with the height taken from it.
    label->setFont(gfx::Font::systemFont(13));
    label->setLineSpace(2);
    label->setRichData(text.richData());
    label->setFrame(gfx::Rect(kValueLeft, top + 15, text.width(), text.height()));
    addSubview(label);
    // The value has 15 above and 15 below it: a text 40 high asks for 70, while a short one still
    // gets at least kRowHeight.
    return gfx::Size(width, std::max(kRowHeight, text.height() + 30));
}

// Callers set isEnableEdit_ beforehand, as it decides about the button here. Views are added
// without removing those of an earlier run, so a section is meant to be laid out once; the page
// makes new sections for each rebuild.
void KNNProfileSection::layoutFrame(gfx::Point origin, double width, std::string_view title, std::string_view editImage,
                                    bool drawRows, const std::function<double(double top)>& rows) {
    // An empty picture name turns editing off even when the flag is set, which is how the friends
    // and contact sections go without a button.
    const bool edit = isEnableEdit_ && !editImage.empty();
    // Only profile_edit_icon is paired with a highlighted picture; for the others the key stays
    // empty.
    const std::string highlighted = editImage == "profile_edit_icon" ? "profile_edit_icon_hl" : "";
    double y = addHeader(width, title, edit ? skinImage(editImage) : nullptr, edit ? skinImage(highlighted) : nullptr);
    addBottomLine(kHeaderHeight);
    if (drawRows) {
        // The callback gets the y just below the header and must return the y below its last row,
        // because that value becomes the section's height.
        y = rows(y);
    } else {
        y += addDefaultRowWithTitle(kPlaceholder, y, width);
        addBottomLine(y);
    }
    // The line under the last row goes: the row touches the frame.
    if (lastLine_) {
        // If the callback added no row, the lowest line is the one under the header, and that one
        // goes.
        lastLine_->removeFromSuperview();
        lastLine_ = nullptr;
    }
    // The y serves as the height because counting began at 0, the top of the section.
    setFrame(gfx::Rect(origin.x, origin.y, width, y));
    backgroundImageView_->setFrame(gfx::Rect(0, 0, width, y));
    backgroundImageView_->setImage(stretchableSkinImage("profile_section_bg", 24, 31));
    // The background has to lie behind the header and rows, or it would cover them.
    sendSubviewToBack(backgroundImageView_);
}

void KNNProfileSection::askToEdit(int32_t tag) const {
    if (onEdit_) {
        // The handler may rebuild the page and so destroy this section together with onEdit_. The
        // local copy keeps the running function alive until it returns.
        const auto edit = onEdit_;
        edit(tag);
    }
}

void KNNProfileSection::tellFriends(int32_t kind) const {
    if (onFriends_) {
        // Copied for the same reason as in askToEdit: the call may end the life of the member.
        const auto friends = onFriends_;
        friends(kind);
    }
}

// --- Friends

KNNProfileFriendsInfoSection::KNNProfileFriendsInfoSection(std::shared_ptr<KNNProfileModel> source, bool enableEdit)
    : source_(std::move(source)) {
    // The flag brings up no button here, because layout passes an empty edit picture.
    isEnableEdit_ = enableEdit;
}

// The rows are always drawn, without the content test of the other sections. The uid and the
// nearby flag must be set before, as they choose the rows and whether these react.
void KNNProfileFriendsInfoSection::layout(gfx::Point origin, double width) {
    rows_.clear();
    std::weak_ptr<KNNProfileFriendsInfoSection> weak =
        std::static_pointer_cast<KNNProfileFriendsInfoSection>(shared_from_this());
    layoutFrame(origin, width, "好友信息", "", true, [&](double y) {
        // An inert row has no arrow and takes no touches. The row's own height moves y on, so the
        // next row starts right below it.
        const auto addRow = [&](const std::string& title, std::function<void()> action, bool inert) {
            auto row = KNNProfileRow::create(gfx::Rect(0, y, width, kRowHeight), title,
                                             inert ? nullptr : skinImage("profile_arrow"));
            if (inert) {
                row->setUserInteractionEnabled(false);
            } else {
                row->setTarget(std::move(action));
            }
            addSubview(row);
            rows_.push_back(row);
            y += row->frame().height();
            addBottomLine(y);
        };
        // The section holds its rows, so the actions they store refer back to it weakly.
        const auto tell = [weak](int32_t kind) {
            return [weak, kind] {
                if (const auto section = weak.lock()) {
                    section->tellFriends(kind);
                }
            };
        };
        if (KCMainUser::sharedInstance()->isMainUserId(uid_)) {
            const base::Value list = KCDataPersistenceAssistant::getFriendList();
            // Anything but an array counts as no friends. With 25 entries the row reads
            // "我的好友(25)"; with none the row for adding friends takes its place.
            const size_t n = list.isArray() ? list.asArray().size() : 0;
            if (n > 0) {
                addRow("我的好友(" + std::to_string(n) + ")", tell(1), false);
            } else {
                // Nothing opens from here.
                addRow(
                    "添加好友", [] {}, false);
            }
            return y;
        }
        // The wording is male unless the first "性别" row says exactly "女生"; a missing row or any
        // other value keeps "他的好友".
        bool female = false;
        if (source_ && source_->basicInfo()) {
            for (const KNNProfileItem& item : *source_->basicInfo()) {
                if (item.name == "性别") {
                    female = item.value == "女生";
                    break;
                }
            }
        }
        // Without a source the count is 0 and the row still appears, as "(0)".
        const int32_t friends = source_ ? source_->friendsCount() : 0;
        addRow(std::string(female ? "她的好友" : "他的好友") + "(" + std::to_string(friends) + ")", tell(1),
               isNearbyPerson_);
        // Unlike the row above, this one is left out when the count is 0.
        if (source_ && source_->shareFriendsCount() >= 1) {
            addRow("共同好友(" + std::to_string(source_->shareFriendsCount()) + ")", tell(2), isNearbyPerson_);
        }
        return y;
    });
}

// --- Basic information

bool KNNProfileBasicInfoSection::checkEnableShowSection(bool currentUserIsOwner) {
    // This call must come first: it clears hasContent_, which the next statement sets.
    KNNProfileSection::checkEnableShowSection(currentUserIsOwner);
    hasContent_ = data_ && std::any_of(data_->begin(), data_->end(),
                                       [](const KNNProfileItem& item) { return !item.value.empty(); });
    return isOwner_ || hasContent_;
}

void KNNProfileBasicInfoSection::layout(gfx::Point origin, double width) {
    // Set before layoutFrame is called, since both the drawRows argument and the edit button
    // depend on it.
    isEnableEdit_ = isOwner_;
    // Only an owner without content gets the placeholder; for anyone else the callback runs, even
    // if it adds nothing.
    layoutFrame(origin, width, "基本资料", "profile_edit_icon", hasContent_ || !isEnableEdit_, [&](double y) {
        if (!data_) {
            return y;
        }
        for (const KNNProfileItem& item : *data_) {
            if (item.value.empty() || item.name == "凯沃ID") {
                continue;
            }
            if (item.name == "性别") {
                // The gender is shown as a picture instead of text. Any other value, or a picture
                // the skin lacks, leaves the row out.
                const auto image = item.value == "男生"   ? skinImage("profile_male_on")
                                   : item.value == "女生" ? skinImage("profile_female_on")
                                                          : nullptr;
                if (!image) {
                    continue;
                }
                const gfx::Size size = image->size();
                // The icon's position is relative to its row, and half of the height left over
                // goes above it.
                auto icon =
                    ui::ImageView::create(gfx::Rect(85, (kRowHeight - size.height) / 2, size.width, size.height));
                icon->setImage(image);
                auto row = KNNProfileRow::create(y, width, "性别", icon);
                row->setUserInteractionEnabled(false);
                addSubview(row);
                y += kRowHeight;
            } else {
                y += addSingleLineRow(y, width, item.name, item.value);
            }
            // The skipped items never get here, so they leave no stray line behind.
            addBottomLine(y);
        }
        return y;
    });
}

// --- Schools

bool KNNProfileSchoolInfoSection::checkValidForSchoolArray(const std::vector<KNNSchoolItem>& schools) {
    // Both conditions must hold for the same school: a name with id 0 does not count.
    return std::any_of(schools.begin(), schools.end(),
                       [](const KNNSchoolItem& school) { return !school.schoolName.empty() && school.schoolId > 0; });
}

bool KNNProfileSchoolInfoSection::checkEnableShowSection(bool currentUserIsOwner) {
    KNNProfileSection::checkEnableShowSection(currentUserIsOwner);
    hasContent_ = anyFilled(data_);
    return isOwner_ || hasContent_;
}

void KNNProfileSchoolInfoSection::layout(gfx::Point origin, double width) {
    isEnableEdit_ = isOwner_;
    layoutFrame(origin, width, "学校信息", "profile_arrow", hasContent_ || !isEnableEdit_, [&](double y) {
        if (!data_) {
            return y;
        }
        // The order comes from kSchoolKinds rather than from the map, so the kinds appear in the
        // same sequence on each profile.
        for (const KNNSchoolKind& kind : kSchoolKinds) {
            const auto it = data_->find(kind.listKey);
            if (it == data_->end() || !checkValidForSchoolArray(it->second)) {
                continue;
            }
            // The row receives the address of the list inside data_, which the section keeps alive
            // through its shared pointer.
            auto row = KNNProfileSchoolInfoRow::create(y, width, kind.title, &it->second);
            addSubview(row);
            y += row->frame().height();
            addBottomLine(y);
        }
        return y;
    });
}

// --- Work

std::string KNNProfileWorkInfoSection::periodText(const KNNWorkPlaceItem& place) {
    // Without a join year there is no period at all, and layout then shows the name alone.
    if (place.joinYear < 1) {
        return {};
    }
    std::string text = std::to_string(place.joinYear) + "年";
    if (place.joinMonth > 0) {
        text += std::to_string(place.joinMonth) + "月";
    }
    text += "--";
    // Type 1 wins over a stored quit year, and the quit month is dropped with it. Joined 2008/9
    // and left in 2012 with month 0 and another type gives "2008年9月--2012年".
    if (place.type == 1 || place.quitYear < 1) {
        text += "至今";
    } else {
        text += std::to_string(place.quitYear) + "年";
        if (place.quitMonth > 0) {
            text += std::to_string(place.quitMonth) + "月";
        }
    }
    return text;
}

bool KNNProfileWorkInfoSection::checkEnableShowSection(bool currentUserIsOwner) {
    KNNProfileSection::checkEnableShowSection(currentUserIsOwner);
    // Places without a name do not count, in line with layout, which skips them.
    hasContent_ = data_ && std::any_of(data_->begin(), data_->end(),
                                       [](const KNNWorkPlaceItem& place) { return !place.workPlaceName.empty(); });
    return isOwner_ || hasContent_;
}

void KNNProfileWorkInfoSection::layout(gfx::Point origin, double width) {
    isEnableEdit_ = isOwner_;
    layoutFrame(origin, width, "工作信息", "profile_arrow", hasContent_ || !isEnableEdit_, [&](double y) {
        if (!data_) {
            return y;
        }
        for (const KNNWorkPlaceItem& place : *data_) {
            if (place.workPlaceName.empty()) {
                continue;
            }
            std::vector<std::string> texts{place.workPlaceName};
            // The period becomes a second text of the row only when there is one, so no empty line
            // is passed on.
            if (std::string period = periodText(place); !period.empty()) {
                texts.push_back(std::move(period));
            }
            auto row = KNNProfileRow::create(y, width, "公司", texts);
            row->setUserInteractionEnabled(false);
            addSubview(row);
            y += row->frame().height();
            addBottomLine(y);
        }
        return y;
    });
}

// --- Contact ways

bool KNNProfileContactInfoSection::checkEnableShowSection(bool currentUserIsOwner) {
    KNNProfileSection::checkEnableShowSection(currentUserIsOwner);
    hasContent_ = anyFilled(data_);
    // Being the owner is not enough here: without contact data the section is hidden from
    // everyone.
    return hasContent_;
}

void KNNProfileContactInfoSection::layout(gfx::Point origin, double width) {
    isEnableEdit_ = false;
    // The callback uses data_ without a null test. It runs only when hasContent_ is true, which
    // anyFilled grants only for data that exists.
    layoutFrame(origin, width, "联系方式", "", hasContent_, [&](double y) {
        // The first entry is spelled out as a pair so that the element type can be deduced; the
        // bare braces after it take the same type.
        for (const auto& [key, label] : {std::pair{"mobile", "手机"}, {"qq", "QQ"}, {"homepage", "个人网站"}}) {
            if (const auto it = data_->find(std::string_view(key)); it != data_->end()) {
                y += addSingleLineRow(y, width, label, it->second);
                addBottomLine(y);
            }
        }
        return y;
    });
}

// --- Interests

size_t KNNProfileInterestSection::lengthOfString(std::string_view text, size_t limit) {
    const std::u16string units = base::text::toUtf16(text);
    // Each unit weighs at most 2, so a text of limit / 2 units or fewer always fits: for a limit
    // of 20, any 10 units do.
    if (units.size() <= limit / 2) {
        return units.size();
    }
    size_t weight = 0;
    size_t count = 0;
    for (const char16_t unit : units) {
        // With a limit of 20, 12 Latin letters followed by 8 Chinese characters give 16: the
        // letters weigh 12, four characters bring it to 20, and the fifth would make 22.
        weight += unit < 0x80 ? 1 : 2;
        if (weight > limit) {
            break;
        }
        ++count;
    }
    return count;
}

std::string KNNProfileInterestSection::formateInterestArray(const std::vector<std::string>& items, size_t n,
                                                            size_t limit) {
    std::vector<std::string> cut;
    for (size_t i = 0; i < items.size() && i < n; ++i) {
        // The count is in UTF-16 units, the measure lengthOfString uses. The limit holds for each
        // item alone, not for the joined text, and nothing marks a cut.
        cut.push_back(base::text::prefixUtf16(items[i], lengthOfString(items[i], limit)));
    }
    return base::text::join(cut, ",");
}

bool KNNProfileInterestSection::checkEnableShowSection(bool currentUserIsOwner) {
    KNNProfileSection::checkEnableShowSection(currentUserIsOwner);
    hasContent_ = anyFilled(data_);
    return isOwner_ || hasContent_;
}

void KNNProfileInterestSection::layout(gfx::Point origin, double width) {
    isEnableEdit_ = isOwner_;
    layoutFrame(origin, width, "喜欢", "profile_edit_icon", hasContent_ || !isEnableEdit_, [&](double y) {
        if (!data_) {
            return y;
        }
        // This list fixes the order of the rows; keys missing from the data are passed over.
        for (const auto& [key, label] : {std::pair{"interest", "爱好"},
                                         {"book", "书籍"},
                                         {"movie", "电影"},
                                         {"game", "游戏"},
                                         {"comic", "动漫"},
                                         {"music", "音乐"},
                                         {"sport", "运动"}}) {
            if (const auto it = data_->find(std::string_view(key)); it != data_->end()) {
                // Up to ten items of weight 20 each can wrap over several lines, so y moves by the
                // returned height instead of kRowHeight.
                y += addMultiLineRow(y, width, label, formateInterestArray(it->second, 10, 20)).height;
                addBottomLine(y);
            }
        }
        return y;
    });
}
