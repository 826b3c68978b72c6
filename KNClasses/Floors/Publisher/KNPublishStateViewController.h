#pragma once
// The status editor, embedded by the publisher for statuses, single photos and any type without an editor of
// its own. One send button publishes what the editor holds, decided by the content: a single photo, several
// photos, a check-in (a place and no text), a link share (the text is one web address) or a status.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

#include <memory>
#include <string>
#include <string_view>

class KNPublishStateViewController : public KNPublishBigCommentViewController {
public:
    KNPublishStateViewController();

    void viewDidLoad() override;
    void onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) override;

    // One whole http or https address, and nothing else.
    static bool checkUrl(std::string_view text);
    // The address with its scheme and host in lower case; path, query and fragment keep their case.
    static std::string lowercaseSchemeAndHost(std::string_view url);

    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;

private:
    bool hasSelectedAssets() const;
};
