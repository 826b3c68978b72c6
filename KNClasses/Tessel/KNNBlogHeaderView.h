#pragma once
// The header of a blog post in the reader: the author's head picture, the title (wrapping) and a line of
// time, shares and views, closed by a divider. Its height follows its content. A tap on the head picture opens
// the author's home (a public page's home for a page).
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <string>

class KNNBlogHeaderView : public KNView {
public:
    static constexpr double kTitleLeft = 46;

    KNNBlogHeaderView(const gfx::Rect& frame, std::string headUrl, std::string description, std::string blogName,
                      int64_t userID);
    // initWithFrame:headUrl:description:blogName:userID:, its height fitted to its content.
    static std::shared_ptr<KNNBlogHeaderView> create(const gfx::Rect& frame, std::string headUrl,
                                                     std::string description, std::string blogName, int64_t userID);

    const std::string& blogName() const { return blogName_; }
    const std::string& headUrl() const { return headUrl_; }
    const std::string& description() const { return description_; }
    int64_t userID() const { return userID_; }
    const std::shared_ptr<ui::ImageView>& headImageView() const { return headImageView_; }
    const std::shared_ptr<ui::Label>& blogNameLabel() const { return blogNameLabel_; }
    const std::shared_ptr<ui::Label>& blogDescriptionLabel() const { return blogDescriptionLabel_; }
    const std::shared_ptr<ui::ImageView>& gapLine() const { return gapLine_; }

    void userHeadClick();
    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    void build();
    void applySkin(KCResManager& manager);

    std::string headUrl_;
    std::string description_;
    std::string blogName_;
    int64_t userID_ = 0;
    std::shared_ptr<ui::ImageView> headImageView_;
    std::shared_ptr<ui::Label> blogNameLabel_;
    std::shared_ptr<ui::Label> blogDescriptionLabel_;
    std::shared_ptr<ui::ImageView> gapLine_;
};
