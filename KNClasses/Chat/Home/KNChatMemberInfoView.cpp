/*
 * Builds the tiles and places them in a grid. A tile stores its person, type and delegate first
 * and then builds its subviews once from them, so later changes only show or hide the badge. Taps
 * on the badge and on the add and delete buttons go through the weakly held delegate, while a tap
 * on the head goes straight to the home route. The grid takes finished tiles, sets their frames
 * and derives its own height from their number.
 */
#include "KNClasses/Chat/Home/KNChatMemberInfoView.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"

std::shared_ptr<KNChatMemberInfoView>
KNChatMemberInfoView::initWithPerson(KNChatMucMemberPtr person, int32_t type,
                                     std::weak_ptr<KNMemberInfoViewDelegate> delegate) {
    auto tile = std::make_shared<KNChatMemberInfoView>();
    tile->person_ = std::move(person);
    tile->type_ = type;
    tile->delegate_ = std::move(delegate);
    // Must follow the assignments above, because build reads the person and type to choose what to
    // create.
    tile->build();
    return tile;
}

KNChatMemberInfoView::KNChatMemberInfoView() = default;

// The limit counts UTF-16 units but the cut counts characters: "Anna" has 4 units and stays whole,
// while "Maria" has 5 and becomes "Mar...".
std::string KNChatMemberInfoView::shortName(const std::string& name) {
    if (base::text::utf16Length(name) < kShortNameLimit) {
        return name;
    }
    // Three whole characters: an emoji of two units is never split.
    const std::u16string units = base::text::toUtf16(name);
    size_t end = 0;
    for (int characters = 0; characters < 3 && end < units.size(); ++characters) {
        // A high surrogate followed by a low one counts as one character and moves the end by two
        // units. The check on end + 1 comes first so the read stays inside the string; an unpaired
        // surrogate counts as one character.
        const bool pair = end + 1 < units.size() && units[end] >= 0xD800 && units[end] <= 0xDBFF &&
                          units[end + 1] >= 0xDC00 && units[end + 1] <= 0xDFFF;
        end += pair ? 2 : 1;
    }
    return base::text::fromUtf16(std::u16string_view(units).substr(0, end)) + "...";
}

void KNChatMemberInfoView::build() {
    setBackgroundColor(gfx::Color::clearColor());
    auto& skin = *KCResManager::sharedInstance();
    labelUserName_ = ui::Label::create(gfx::Rect(0, 83, 60, 13));
    labelUserName_->setBackgroundColor(gfx::Color::clearColor());
    labelUserName_->setFont(gfx::Font::systemFont(13));
    labelUserName_->setTextColor(gfx::Color::rgb255(128, 128, 128));
    labelUserName_->setTextAlignment(gfx::TextAlignment::Center);
    labelUserName_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    labelUserName_->setUserInteractionEnabled(false);
    const auto tileButton = [this](std::string_view image, std::function<void(KNMemberInfoViewDelegate&)> tell) {
        auto button = ui::Button::create(gfx::Rect(0, 15, 60, 60));
        button->setImage(KCResManager::sharedInstance()->imageForKey(image));
        button->addTarget(this, ui::ControlEventTouchUpInside, [this, tell = std::move(tell)](ui::Control&) {
            // The delegate is locked at the moment of the tap, so a tap after it has gone does
            // nothing.
            if (const auto delegate = delegate_.lock()) {
                tell(*delegate);
            }
        });
        addSubview(button);
        return button;
    };
    // A person decides the tile before its type does: with one set, the member tile is built
    // whatever the type. With no person and a type other than add or delete, no subview is added.
    if (person_) {
        userHeadImageView_ = ui::ImageView::create(gfx::Rect(0, 15, 60, 60));
        userHeadImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
        userHeadImageView_->setClipsToBounds(true);
        const auto placeholder = skin.imageForKey("chat_main_head_profile");
        if (!person_->headUrl().empty()) {
            UIImageViewWebCache::setImageWithURL(userHeadImageView_, person_->headUrl(), placeholder);
        } else {
            userHeadImageView_->setImage(placeholder);
        }
        userHeadImageView_->setUserInteractionEnabled(true);
        UIImageViewWebCache::addTargetForTouch(userHeadImageView_, [this](ui::TapGestureRecognizer&) { openHome(); });
        addSubview(userHeadImageView_);
        labelUserName_->setText(shortName(person_->name()));
        addSubview(labelUserName_);
        // Without a signed-in id the comparison uses 0, so a member with any other uid gets a
        // badge.
        if (person_->uid() != KCMainUser::sharedInstance()->userId().value_or(0)) {
            imageClose_ = ui::Button::create(gfx::Rect(40, 2, 27, 27));
            imageClose_->setImage(skin.imageForKey("member_delete_icon"));
            imageClose_->setBackgroundColor(gfx::Color::clearColor());
            imageClose_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) {
                if (const auto delegate = delegate_.lock()) {
                    delegate->hideImageCloseBt(person_);
                }
            });
            // The badge starts hidden and appears only once setImageCloseHidden(false) is called.
            imageClose_->setHidden(true);
            addSubview(imageClose_);
        }
    } else if (type_ == kAddTile) {
        labelUserName_->setText("添加");
        addBtn_ = tileButton("setting_add", [](KNMemberInfoViewDelegate& d) { d.selectGroupChatContact(); });
        addSubview(labelUserName_);
    } else if (type_ == kDeleteTile) {
        labelUserName_->setText("删除");
        deleteBtn_ = tileButton("setting_delete_btn", [](KNMemberInfoViewDelegate& d) { d.deleteBtnClickAction(); });
        addSubview(labelUserName_);
    }
    setAutoresizingMask(0);
}

void KNChatMemberInfoView::setImageCloseHidden(bool hidden) {
    if (imageClose_) {
        imageClose_->setHidden(hidden);
    }
}

void KNChatMemberInfoView::openHome() {
    if (!person_) {
        return;
    }
    HomeRoutes::kUserHome.pushFrom(*this, {person_->uid()});
}

std::shared_ptr<KNChatMembersView>
KNChatMembersView::initWithMembers(std::vector<std::shared_ptr<KNChatMemberInfoView>> tiles) {
    auto grid = std::make_shared<KNChatMembersView>();
    grid->itemArray_ = std::move(tiles);
    grid->setFrame(gfx::Rect(0, 0, 300, heightForCount(grid->itemArray_.size())));
    grid->setBackgroundColor(gfx::Color::clearColor());
    for (size_t i = 0; i < grid->itemArray_.size(); ++i) {
        const double column = static_cast<double>(i % kColumns);
        const double row = static_cast<double>(i / kColumns);
        // Tiles fill row by row: index 5 is column 1, row 1, so it sits at x = 12 + 72 = 84 and y
        // = 96. Four columns and the left margin of 12 use the full width of 300.
        grid->itemArray_[i]->setFrame(gfx::Rect(12 + kTileWidth * column, kTileHeight * row, kTileWidth, kTileHeight));
        grid->addSubview(grid->itemArray_[i]);
    }
    return grid;
}

double KNChatMembersView::heightForCount(size_t count) {
    // The integer division rounds up to whole rows before the cast: 5 tiles give (5 + 3) / 4 = 2
    // rows and a height of 202. No tiles give 0 rows, leaving only the 10 of padding.
    return static_cast<double>((count + kColumns - 1) / kColumns) * kTileHeight + 10;
}
