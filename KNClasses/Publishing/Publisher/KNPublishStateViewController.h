#pragma once
// The status editor, embedded by the publisher for statuses, single photos and any type without an editor of
// its own. One send button publishes what the editor holds, decided by the content: a single photo, several
// photos, a check-in (a place and no text), a link share (the text is one web address) or a status.
//
// Main thread only.

#include "KNClasses/Publishing/Publisher/KNPublishBigCommentViewController.h"

#include <memory>
#include <string>
#include <string_view>

class KNPublishStateViewController : public KNPublishBigCommentViewController {
public:
    static constexpr int64_t kLeaveCode = 40051;
    static constexpr int64_t kNothingCode = 40052;
    static constexpr int64_t kTooLongCode = 40057;

    KNPublishStateViewController();

    void viewDidLoad() override;
    void onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) override;

    // The working information of this send (aid, isHDPhoto, upload_type, photogettype).
    base::Dictionary& currentPrgam() { return currentPrgam_; }
    void setCurrentPrgam(base::Dictionary info) { currentPrgam_ = std::move(info); }

    // One whole http or https address, and nothing else.
    static bool checkUrl(std::string_view text);
    // The address with its scheme and host in lower case; path, query and fragment keep their case.
    static std::string lowercaseSchemeAndHost(std::string_view url);

    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;
    bool commonAlertViewCancel(KVAlertView& alert) override;
    bool commonAlertViewDone(KVAlertView& alert) override;

private:
    // aid, isHDPhoto and upload_type from the picked photo's information.
    void takePhotoParameters(const base::Value& info);
    bool hasSelectedAssets() const;

    base::Dictionary currentPrgam_;
};
