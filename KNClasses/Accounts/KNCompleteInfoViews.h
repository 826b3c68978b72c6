/*
 * Lets the form ask each piece whether it is filled and what it holds, reading the answer from the
 * child widgets at the time of the call instead of from a copy. The accessors use those children
 * without a null check, and only build() makes them, so instances have to come from create(), not
 * from the public constructors. Row taps leave through a weakly held delegate; gender and photo
 * are polled.
 */
#pragma once
// The pieces of the complete-profile form: a labelled row (KNUserInfoCell, typed or chosen from a list), the
// gender choice (KNGenderView) and the head photo box (KNHeadEditView).
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>

class KNUserInfoCell;

class KNUserInfoCellDelegate {
public:
    virtual ~KNUserInfoCellDelegate() = default;
    // Does nothing by default, so an implementer need not override it.
    virtual void userInfoCellTaped(KNUserInfoCell& cell) { (void)cell; }
};

class KNUserInfoCell : public KNView, public ui::TextFieldDelegate {
public:
    static std::shared_ptr<KNUserInfoCell> create(const gfx::Rect& frame, bool isList);
    KNUserInfoCell(const gfx::Rect& frame, bool isList);

    void setTitle(const std::string& title, const std::string& defaultText);
    void setLabelText(const std::string& text);
    // Any text counts, even a single space, and for a list row it is the text put there by
    // setLabelText().
    bool isFillInfo() const { return !textField_->text().empty(); }
    std::string getFillInfo() const { return textField_->text(); }

    bool isList() const { return isList_; }
    const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    // Held weakly: the caller has to keep the delegate alive for as long as it wants taps.
    void setDelegate(std::weak_ptr<KNUserInfoCellDelegate> delegate) { delegate_ = std::move(delegate); }

    bool textFieldShouldReturn(ui::TextField& textField) override;

private:
    void build();
    void tapped();

    bool isList_;
    std::shared_ptr<ui::ImageView> bgImageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::TextField> textField_;
    // Made for list rows only; null in a typed row.
    std::shared_ptr<ui::Button> tipBtn_;
    std::weak_ptr<KNUserInfoCellDelegate> delegate_;
};

class KNGenderView : public KNView {
public:
    static std::shared_ptr<KNGenderView> create(const gfx::Rect& frame);
    explicit KNGenderView(const gfx::Rect& frame);

    bool isGenderSelected() const { return maleButton_->isSelected() || femaleButton_->isSelected(); }
    // Also false while nothing is chosen, so ask isGenderSelected() first.
    bool isMale() const { return maleButton_->isSelected(); }
    const std::shared_ptr<ui::Button>& maleButton() const { return maleButton_; }
    const std::shared_ptr<ui::Button>& femaleButton() const { return femaleButton_; }

private:
    void build();
    void choose(bool male);
    void restyle(ui::Button& button, ui::ImageView& icon, std::string_view iconName);

    std::shared_ptr<ui::Button> maleButton_;
    std::shared_ptr<ui::ImageView> maleHeadView_;
    std::shared_ptr<ui::Button> femaleButton_;
    std::shared_ptr<ui::ImageView> femaleHeadView_;
};

class KNHeadEditView : public KNView {
public:
    static std::shared_ptr<KNHeadEditView> create(const gfx::Rect& frame);
    explicit KNHeadEditView(const gfx::Rect& frame);

    // A picked photo replaces the shown head; nothing changes for an empty one.
    void updateHeadWithImg(const gfx::ImagePtr& image);
    // Returns the placeholder until a photo is picked; isHeadSelected() tells the two apart.
    gfx::ImagePtr getHeadImage() const { return headImageView_->image(); }
    bool isHeadSelected() const { return isHeadSelected_; }
    const std::shared_ptr<ui::Button>& photoButton() const { return photoButton_; }

private:
    void build();

    std::shared_ptr<ui::ImageView> bgView_;
    std::shared_ptr<ui::ImageView> headImageView_;
    std::shared_ptr<ui::ImageView> explainView_;
    std::shared_ptr<ui::Button> photoButton_;
    // Set by the first non-empty image given to updateHeadWithImg() and kept from then on.
    bool isHeadSelected_ = false;
};
