#pragma once
// The merchant promotion block under a promoted check-in: the merchant's logo, its name with the promotion's
// icon, a two-line description and, for merchants that take orders by phone, a phone or flash-sale button
// behind a thin line. A tap on the logo, the block or the button opens the merchant's page or offers to call,
// and reports the click. The block is built for one item and coloured once; cells build a new one per fill.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>

// The pressed look of the block's parts: a translucent grey cover while a finger is down.
class KNNCheckInCoverView : public ui::View {
public:
    using ui::View::View;
    void setPressed(bool pressed);
};

class KNNCompanyLogoView : public ui::View {
public:
    KNNCompanyLogoView(const gfx::Rect& frame, base::Value checkinInfo);

    const ui::ImageViewPtr& logoView() const { return logoView_; }
    const std::shared_ptr<KNNCheckInCoverView>& coverView() const { return coverView_; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    base::Value checkinInfo_;
    ui::ImageViewPtr logoView_;
    std::shared_ptr<KNNCheckInCoverView> coverView_;
};

class KNNPhoneView : public ui::View, public ui::AlertViewDelegate {
public:
    // Only the characters a phone dials: digits, "+", "*" and "#".
    static std::string dialableNumber(std::string_view number);

    KNNPhoneView(const gfx::Rect& frame, std::string phoneNumber, std::string chargingUrl, bool phoneType);

    const std::string& phoneNumber() const { return phoneNumber_; }
    const std::string& chargingUrl() const { return chargingUrl_; }
    const ui::ImageViewPtr& tagView() const { return tagView_; }
    const ui::LabelPtr& phoneLabel() const { return phoneLabel_; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

private:
    std::string phoneNumber_;
    std::string chargingUrl_;
    ui::ImageViewPtr tagView_;
    ui::LabelPtr phoneLabel_;
    std::shared_ptr<KNNCheckInCoverView> coverView_;
};

class KNNCheckInView : public ui::ImageView {
public:
    static constexpr double kHeight = 70;

    static std::shared_ptr<KNNCheckInView> create(const gfx::Rect& frame, base::Value checkinInfo,
                                                  int32_t newsfeedType);
    KNNCheckInView(const gfx::Rect& frame, base::Value checkinInfo, int32_t newsfeedType);

    // Pushes the merchant's page, without animation, on the application's root navigation.
    static void openPage(const std::string& url);

    const base::Value& checkinInfo() const { return checkinInfo_; }
    int32_t newsfeedType() const { return newsfeedType_; }
    const std::shared_ptr<KNNCompanyLogoView>& logoView() const { return logoView_; }
    const ui::ImageViewPtr& tagView() const { return tagView_; }
    const ui::LabelPtr& nameLabel() const { return nameLabel_; }
    const ui::LabelPtr& descriptionLabel() const { return descriptionLabel_; }
    const ui::ViewPtr& cutline() const { return cutline_; }
    const std::shared_ptr<KNNPhoneView>& phoneView() const { return phoneView_; }

    void changeSkinAction();

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    void createUI();
    void restoreDescriptionColour();

    base::Value checkinInfo_;
    int32_t newsfeedType_ = 0;
    std::shared_ptr<KNNCheckInCoverView> coverView_;
    std::shared_ptr<KNNCompanyLogoView> logoView_;
    ui::ImageViewPtr tagView_;
    ui::LabelPtr nameLabel_;
    ui::LabelPtr descriptionLabel_;
    ui::ViewPtr cutline_;
    std::shared_ptr<KNNPhoneView> phoneView_;
};
