#pragma once
// The base of every editor the publisher container embeds: the multi-line text view with its placeholder,
// the bottom bar (place, counter, buttons), one selected photo with its thumbnail, and the queued post through
// which subclasses send. It follows the cursor and the keyboard, turns photo metadata into a place, and
// answers the top bar's back tap by closing the container. Subclasses add the send and their limits.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Lists/KNPublisherAccessoryBar.h"
#include "KNClasses/Floors/Publisher/KNFastAtFriendView.h"
#include "KNClasses/Floors/Publisher/KNPublisherBottomBar.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "KCCommon/KCPublishPost.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Told after a send: publisher_type, source_type, call_id and, from the editors that have one, content.
class KNPublishRequestProto {
public:
    virtual ~KNPublishRequestProto() = default;
    virtual void publishRequestData(const base::Dictionary& data) = 0;
};

class KNPublishBigCommentViewController : public KNBaseViewController,
                                          public ui::TextViewDelegate,
                                          public KNPublisherBottomBtnDelegate,
                                          public KNPublisherAccessoryBarDelegate {
public:
    static constexpr gfx::Size kPhotoButtonSize{75, 75};
    static constexpr int kPhotoFrameTag = 20014;
    static constexpr int kAlertTag = 10;
    static constexpr double kBottomBarHeight = 76;

    KNPublishBigCommentViewController();
    ~KNPublishBigCommentViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    // Hands the three to the post unchanged.
    void publishPostWith(const gfx::ImagePtr& image, const std::optional<base::Dictionary>& params,
                         std::string_view method);
    // Not empty and made only of line feeds.
    static bool checkReturnOnly(std::string_view text);
    // The text view's text, the counter following, the cursor at the start.
    void setShareLink(const std::string& text);

    // --- Photo
    void setSelectPhoto(const gfx::ImagePtr& image);
    void delSelectPhoto();
    void setPhotoLocation(const base::Dictionary* location);
    const gfx::ImagePtr& photoimage() const { return photoimage_; }
    // The bar's reading of a photo's position.
    static std::optional<base::Dictionary> photoLocationFromGPS(const base::Value& gps, bool refuse) {
        return KNPublisherBottomBar::photoLocationFromGPS(gps, refuse);
    }

    // --- Alerts
    std::string getMsgWithCode(int64_t code) const;
    void showAlertWithCode(int64_t code);
    void showAlertWithMsg(const std::string& text);
    const std::shared_ptr<KVAlertView>& alertView() const { return alertView_; }

    // --- Bottom bar
    void publisherBottomButtonClick(ui::Button& button, int code) override;
    void onUpdateText(const std::string& text, int kind) override;
    void onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) override;
    bool atFriendFinished(const base::Value* list, bool dismissed) override;
    // The selection lives in mediaInfo while this editor sits in the publisher container.
    std::optional<base::Value> photoMediaInfo() override;
    void setPhotoMediaInfo(const base::Value& mediaInfo) override { mediaInfo_ = mediaInfo; }
    // Several photos: the media information with the caption and the bar's place goes to the multi-photo
    // pipeline. False without selected photos.
    bool sendSelectedPhotos(const std::string& caption);

    // --- Top bar
    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;

    // --- Inline mentions
    // Offers the friends matching the characters typed after an "@" just before the cursor.
    void isShowAtFastview(const std::string& text);
    // The typed "@" and characters become the mention.
    void didSelectUser(const std::string& mention);
    const std::shared_ptr<KNFastAtFriendView>& fasrAtview() const { return fasrAtview_; }

    // --- Text view
    void textViewDidChange(ui::TextView& textView) override;
    void textViewDidChangeSelection(ui::TextView& textView) override;

    // --- Working information of the send (a copy of the container's for most editors)
    base::Dictionary& currentPrgam() { return currentPrgam_; }
    void setCurrentPrgam(base::Dictionary info) { currentPrgam_ = std::move(info); }
    // The value of the key; removed afterwards when asked to.
    base::Value getValueBykey(std::string_view key, bool remove);

    // The alert's "否" gives the text view the keyboard; "是" on the leave alert closes the container.
    virtual bool commonAlertViewCancel(KVAlertView& alert);
    virtual bool commonAlertViewDone(KVAlertView& alert);
    // What the editor's alerts and the mention suggestions answer to: it hands their calls to the editor.
    std::shared_ptr<KVAlertViewDelegate> alertListener();

    // --- Parts
    const std::shared_ptr<ui::TextView>& contentView() const { return contentView_; }
    const std::shared_ptr<KNPublisherBottomBar>& bottombar() const { return bottombar_; }
    const std::shared_ptr<ui::Button>& photo() const { return photo_; }
    const std::shared_ptr<KCPublishPost>& publishPost() const { return publishPost_; }
    const std::shared_ptr<ui::Label>& defaultInfo() const { return defaultInfo_; }
    int32_t cursorPosition() const { return cursorPosition_; }
    const base::Value& mediaInfo() const { return mediaInfo_; }
    void setMediaInfo(base::Value info) { mediaInfo_ = std::move(info); }
    const base::Value& atFriendsInfo() const { return atFriendsInfo_; }

    std::shared_ptr<KNPublishRequestProto> requestDelegate() const { return requestDelegate_.lock(); }
    void setRequestDelegate(std::weak_ptr<KNPublishRequestProto> delegate) { requestDelegate_ = std::move(delegate); }
    std::shared_ptr<ui::ViewController> parentControl() const { return parentControl_.lock(); }
    // Also the bottom bar's parent screen.
    void setParentControl(const std::shared_ptr<ui::ViewController>& parent);
    // The publish type of the container, 0 without one.
    int32_t containerPublishType() const;

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation == ui::InterfaceOrientation::Portrait;
    }

protected:
    static constexpr int64_t kLeaveCode = 40051;
    static constexpr int64_t kNothingCode = 40052;
    static constexpr int64_t kTooLongCode = 40057;

    // A short message with the text of the code.
    static void showCodeHUD(int64_t code);
    // Over the bottom bar's limit: the message of 40057, true.
    bool refuseOverLimit();
    // {session_key}.
    static base::Dictionary sessionParams();
    // The leave alert of 40051 when there is something to keep, else the container closes.
    void askBeforeLeaving(bool ask);
    // aid, isHDPhoto and upload_type (2 from the library, 1 otherwise) from a picked photo's information.
    void takePhotoParameters(const base::Value& info);
    // The single photo with the fields through the post: "上传照片 " + text as its entry, the photo button's
    // picture, isHDPhoto from the working information, "photos/uploadbin".
    void publishSinglePhoto(const base::Dictionary& fields, const std::string& text);
    // The request delegate hears, then the container closes.
    void finishSend(std::optional<std::string> content);
    // A fresh post for this send.
    void renewPost() { publishPost_ = std::make_shared<KCPublishPost>(); }

    // Shows the placeholder exactly while the text is empty.
    void updatePlaceholder();
    // The container closes, when it is one.
    void closeContainer();
    // The request delegate hears of a send.
    void tellRequestDelegate(std::optional<std::string> content);

private:
    class Listener;
    std::shared_ptr<Listener> listener();
    void build();
    void keyboardWillShow(const base::Notification& notice);
    void keyboardWillHide(const base::Notification& notice);
    void layoutForKeyboard(double keyboardHeight);
    // The photo's metadata onto the post; the place from its GPS when it passes, else the cached places.
    void takePhotoInfo(const base::Value& info);
    // Changes the text view's height by the amount and scrolls its end into view when the content is taller.
    void resizeTextView(double delta);
    // How much shorter the text view is while suggestions show.
    double suggestionOverlap() const;

    base::Dictionary currentPrgam_;
    std::shared_ptr<ui::TextView> contentView_;
    std::shared_ptr<KNPublisherBottomBar> bottombar_;
    std::shared_ptr<ui::Button> photo_;
    std::shared_ptr<ui::ImageView> photoFrame_;
    std::shared_ptr<KCPublishPost> publishPost_;
    std::shared_ptr<ui::Label> defaultInfo_;
    std::shared_ptr<KVAlertView> alertView_;
    std::shared_ptr<KNFastAtFriendView> fasrAtview_;
    gfx::ImagePtr photoimage_;
    base::Value mediaInfo_;
    base::Value atFriendsInfo_;
    std::weak_ptr<KNPublishRequestProto> requestDelegate_;
    std::weak_ptr<ui::ViewController> parentControl_;
    int32_t cursorPosition_ = 0;
    bool skipNextSelection_ = false;
    bool isContenViewHeightNeedChange_ = false;
    bool isFastAtViewShow_ = false;
    base::ObserverToken keyboardShow_;
    base::ObserverToken keyboardHide_;
    std::shared_ptr<Listener> listener_;
};
