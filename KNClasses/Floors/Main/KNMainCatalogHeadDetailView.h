#pragma once
// The user strip of the menu's header: head picture in its frame, name, school and VIP badge over the name
// strip's background. Labels are as wide as their text, never past the screen's right edge less 10 points;
// the badge is placed once, beside the name as it was first shown.
//
// Main thread only.

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class KNMainCatalogHeadDetailView : public ui::View {
public:
    static constexpr int kUserpicBgTag = 10014;
    static constexpr double kLabelX = 96.0;
    static constexpr double kRightMargin = 10.0;
    static constexpr std::string_view kFontName = "STHeitiSC-Light";

    explicit KNMainCatalogHeadDetailView(const gfx::Rect& frame);

    void setUserName(std::string name);
    void setSchoolName(std::string name);
    void setVipImageUrl(std::string_view url);
    // The head frame's picture again, so that a skin change shows.
    void layoutSubviews() override;

    const std::string& userName() const { return userName_; }
    const std::string& schoolName() const { return schoolName_; }
    const KNUserHeadPtr& userpic() const { return userpic_; }
    const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<ui::Label>& schoolNameLabel() const { return schoolNameLabel_; }
    const ui::ImageViewPtr& vipImageView() const { return vipImageView_; }
    const ui::ImageViewPtr& userpicBg() const { return userpicBg_; }

private:
    static std::shared_ptr<ui::Label> makeLabel(const gfx::Rect& frame, double fontSize);
    // The label's width becomes its text's, at most up to the screen's right edge less the margin.
    static void fitWidth(ui::Label& label);

    KNUserHeadPtr userpic_;
    std::string schoolName_;
    std::shared_ptr<ui::Label> schoolNameLabel_;
    ui::ImageViewPtr vipImageView_;
    std::string userName_;
    std::shared_ptr<ui::Label> userNameLabel_;
    ui::ImageViewPtr userpicBg_;
};
