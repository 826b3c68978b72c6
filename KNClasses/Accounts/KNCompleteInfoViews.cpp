/*
 * Builds the form's row, gender choice and head box out of platform widgets. Each is made in two
 * steps: create() constructs the object under a shared_ptr and then build() adds the subviews,
 * since the row's build() calls shared_from_this(), which a constructor can't use. Answers live in
 * the widgets themselves: the row's in its text field, the gender in the two buttons' selected
 * flags, the photo in the image view plus one flag. A tap on a row goes out to its delegate, while
 * a tap on a gender button is handled inside the view.
 */
#include "KNClasses/Accounts/KNCompleteInfoViews.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

gfx::Color grey86() {
    return gfx::Color::rgb255(86, 86, 86);
}

gfx::ImagePtr appImage(std::string_view name) {
    return KCResManager::bundleImageNamed(name);
}

} // namespace

// --- Row

std::shared_ptr<KNUserInfoCell> KNUserInfoCell::create(const gfx::Rect& frame, bool isList) {
    auto cell = KNView::make<KNUserInfoCell>(frame, isList);
    cell->build();
    return cell;
}

KNUserInfoCell::KNUserInfoCell(const gfx::Rect& frame, bool isList) : KNView(frame), isList_(isList) {}

void KNUserInfoCell::build() {
    const gfx::Size size = bounds().size;
    bgImageView_ = ui::ImageView::create(bounds());
    bgImageView_->setImage(UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("userInfo_cell_bg"));
    addSubview(bgImageView_);
    titleLabel_ = ui::Label::create({14, 0, 52, size.height});
    titleLabel_->setFont(gfx::Font::systemFont(15));
    titleLabel_->setTextColor(grey86());
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(titleLabel_);
    // The field starts at 57 and ends 12 points before the row's right edge: in a row 270 wide it
    // is 201 wide and runs from 57 to 258.
    textField_ = ui::TextField::create({57, 12, size.width - 69, size.height - 12});
    textField_->setFont(gfx::Font::systemFont(15));
    textField_->setTextColor(grey86());
    ui::TextInputTraits traits = textField_->textInputTraits();
    traits.returnKeyType = ui::ReturnKeyType::Done;
    textField_->setTextInputTraits(traits);
    // The row is its own field's delegate, so that the Done key reaches textFieldShouldReturn().
    // shared_from_this() needs a shared_ptr that already owns the row, so build() can't move into
    // the constructor.
    textField_->setDelegate(std::static_pointer_cast<KNUserInfoCell>(shared_from_this()));
    // A list row's field only displays: the member can't type in it, and its text comes through
    // setLabelText().
    textField_->setEnabled(!isList_);
    addSubview(textField_);
    // Bound weakly because the button and the recognizer that keep this callback belong to the
    // row; a strong reference would form a cycle and the row would never be freed.
    const auto tap = base::bindWeak(this, [](KNUserInfoCell& self) { self.tapped(); });
    if (isList_) {
        tipBtn_ = ui::Button::create({size.width - 40, (size.height - 30) / 2, 30, 30});
        tipBtn_->setImage(appImage("userInfo_cell_tip"));
        tipBtn_->addTarget(this, ui::ControlEventTouchUpInside, [tap](ui::Control&) { tap(); });
        addSubview(tipBtn_);
    }
    // The row hears the tap without taking it from the name field, which still starts editing.
    auto rowTap = ui::TapGestureRecognizer::create([tap](ui::TapGestureRecognizer&) { tap(); });
    rowTap->setCancelsTouchesInView(false);
    addGestureRecognizer(rowTap);
}

// Reports the tap with the row itself as argument, so one delegate can serve several rows. With no
// delegate set, or one already destroyed, the tap is dropped.
void KNUserInfoCell::tapped() {
    if (const auto delegate = delegate_.lock()) {
        delegate->userInfoCellTaped(*this);
    }
}

// The default text goes in as the placeholder, not as text, so a row showing only its default
// still counts as unfilled in isFillInfo().
void KNUserInfoCell::setTitle(const std::string& title, const std::string& defaultText) {
    titleLabel_->setText(title);
    textField_->setPlaceholder(defaultText);
}

void KNUserInfoCell::setLabelText(const std::string& text) {
    textField_->setText(text);
}

bool KNUserInfoCell::textFieldShouldReturn(ui::TextField& textField) {
    textField.resignFirstResponder();
    return true;
}

// --- Gender

std::shared_ptr<KNGenderView> KNGenderView::create(const gfx::Rect& frame) {
    auto view = KNView::make<KNGenderView>(frame);
    view->build();
    return view;
}

KNGenderView::KNGenderView(const gfx::Rect& frame) : KNView(frame) {}

void KNGenderView::build() {
    setBackgroundColor(gfx::Color::clearColor());
    // Makes one button and hands its icon back through the reference parameter, which is the
    // member restyle() later changes. The icon is a child of the button and centred in its height:
    // (41 - 24) / 2 = 8.5.
    const auto makeButton = [this](const gfx::Rect& frame, const char* title, std::shared_ptr<ui::ImageView>& icon) {
        auto button = ui::Button::create(frame);
        button->setTitle(std::string(title));
        button->titleLabel()->setFont(gfx::Font::systemFont(17));
        button->setTitleEdgeInsets({0, 18, 0, 0});
        button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_white_41"));
        button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41"),
                                   ui::ControlStateSelected);
        icon = ui::ImageView::create({45, 8.5, 24, 24});
        button->addSubview(icon);
        addSubview(button);
        return button;
    };
    // The two buttons leave a gap of 2 points: the first covers 0 to 134, the second 136 to 270.
    maleButton_ = makeButton({0, 0, 134, 41}, "男", maleHeadView_);
    femaleButton_ = makeButton({136, 0, 134, 41}, "女", femaleHeadView_);
    maleButton_->addTarget(this, ui::ControlEventTouchUpInside,
                           base::bindWeak(this, [](KNGenderView& self, ui::Control&) { self.choose(true); }));
    femaleButton_->addTarget(this, ui::ControlEventTouchUpInside,
                             base::bindWeak(this, [](KNGenderView& self, ui::Control&) { self.choose(false); }));
    // Neither button is selected yet, so this gives both the grey title and the plain icon.
    restyle(*maleButton_, *maleHeadView_, "userInfo_btn_male");
    restyle(*femaleButton_, *femaleHeadView_, "userInfo_btn_female");
}

// Selects one button and clears the other, so both are never selected at once. Tapping the chosen
// one again returns early: a choice can be switched but not taken back.
void KNGenderView::choose(bool male) {
    const auto& chosen = male ? maleButton_ : femaleButton_;
    if (chosen->isSelected()) {
        return;
    }
    // Both flags must be set before the restyle() calls, which read the colours and the icon off
    // isSelected().
    maleButton_->setSelected(male);
    femaleButton_->setSelected(!male);
    restyle(*maleButton_, *maleHeadView_, "userInfo_btn_male");
    restyle(*femaleButton_, *femaleHeadView_, "userInfo_btn_female");
}

// Brings title, shadow and icon in line with the button's selected flag. The background needs no
// work here, as build() registered an image per state.
void KNGenderView::restyle(ui::Button& button, ui::ImageView& icon, std::string_view iconName) {
    const bool selected = button.isSelected();
    for (const unsigned state : {unsigned(ui::ControlStateNormal), unsigned(ui::ControlStateSelected)}) {
        button.setTitleColor(selected ? gfx::Color::whiteColor() : grey86(), state);
        button.setTitleShadowColor(selected ? gfx::Color::rgba(0, 0, 0, 0.2) : gfx::Color::whiteColor(), state);
    }
    // The shadow offset belongs to the label and has no per-state value, so it has to be set again
    // at every change: one point up when selected, one point down otherwise.
    button.titleLabel()->setShadowOffset(selected ? gfx::Size(0, -1) : gfx::Size(0, 1));
    // The selected icon's name is the plain one with a suffix: "userInfo_btn_male" becomes
    // "userInfo_btn_male_white".
    icon.setImage(appImage(std::string(iconName) + (selected ? "_white" : "")));
}

// --- Head box

std::shared_ptr<KNHeadEditView> KNHeadEditView::create(const gfx::Rect& frame) {
    auto view = KNView::make<KNHeadEditView>(frame);
    view->build();
    return view;
}

KNHeadEditView::KNHeadEditView(const gfx::Rect& frame) : KNView(frame) {}

void KNHeadEditView::build() {
    setBackgroundColor(gfx::Color::clearColor());
    const gfx::Size size = bounds().size;
    bgView_ = ui::ImageView::create(bounds());
    bgView_->setImage(appImage("userInfo_frame_bg"));
    addSubview(bgView_);
    // The 136-point head is centred from the box's size, while the photo button below has a fixed
    // place; a change of frame size moves the one and not the other.
    const gfx::Rect head((size.width - 136) / 2, (size.height - 136) / 2, 136, 136);
    headImageView_ = ui::ImageView::create(head);
    headImageView_->setImage(appImage("userInfo_head_bg"));
    // Fill keeps the photo's proportions and lets it run over the square, so the clipping on the
    // next line is needed to cut off the excess.
    headImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    headImageView_->setClipsToBounds(true);
    addSubview(headImageView_);
    // The strip lies over the lowest 40 points of the head, and is added after it so that it draws
    // on top.
    explainView_ = ui::ImageView::create({head.x(), head.maxY() - 40, 136, 40});
    explainView_->setImage(appImage("userInfo_explain_bg"));
    addSubview(explainView_);
    photoButton_ = ui::Button::create({123, 116, 43, 43});
    photoButton_->setBackgroundImage(appImage("userInfo_btn_photo"));
    addSubview(photoButton_);
}

void KNHeadEditView::updateHeadWithImg(const gfx::ImagePtr& image) {
    if (!image) {
        return;
    }
    headImageView_->setImage(image);
    // Nothing sets this back to false. It is what tells a picked photo from the placeholder, as
    // the same image view shows both.
    isHeadSelected_ = true;
}
