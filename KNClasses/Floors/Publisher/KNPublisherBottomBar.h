#pragma once
// The strip under the full-screen editors and inside the comment bar: an information row (the chosen place
// and the character counter) over a button row (a check box on the left; location, photos, @ and emoticons
// on the right). It owns the place sent with the post, the counter, the check box and the focus of its
// panels, and reports to its owner through KNPublisherBottomBtnDelegate. What the check box means is the
// owner's (whisper, comment to the owner, ...).
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Location/KNPoiList.h"
#include "KNClasses/Floors/Publisher/KNAtFriendViewController.h"
#include "KNClasses/Floors/Publisher/KNPublisherBottomBarPlace.h"
#include "KNClasses/Floors/Publisher/KNPublisherMultiPicsContainerView.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionContentView.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KNPublisherBottomBar;

class KNPublisherBottomBtnDelegate {
public:
    virtual ~KNPublisherBottomBtnDelegate() = default;
    // After a button's own handling, unless that handling refused.
    virtual void publisherBottomButtonClick(ui::Button& button, int code) = 0;
    // Text to insert at the cursor: kind 1 mentions, kind 2 an emoticon code.
    virtual void onUpdateText(const std::string& text, int kind) = 0;
    virtual void onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) { (void)image, (void)info; }
    virtual void checkBoxClick(bool checked) { (void)checked; }
    // The owner's multi-photo selection; nothing when it takes none (its photo strip then reports to nobody).
    virtual std::optional<base::Value> photoMediaInfo() { return std::nullopt; }
    virtual void setPhotoMediaInfo(const base::Value& mediaInfo) { (void)mediaInfo; }
    // The @-picker opens (no list, false), closes with a list (list, true) or the place list returns (no list,
    // true). True: the owner inserted the mentions itself.
    virtual bool atFriendFinished(const base::Value* list, bool dismissed) {
        (void)list, (void)dismissed;
        return false;
    }
};

class KNPublisherBottomBar : public KNView, public KNAtFriendDelegate, public KNEmotionInputHost {
public:
    enum Code : int { kVoice = 1000, kLocation = 1001, kPhoto = 1002, kAt = 1003, kEmoticon = 1004 };
    static constexpr int kDefaultMaxCount = 240;
    static constexpr double kFullHeight = 76;
    static constexpr double kButtonRowHeight = 43;
    static constexpr double kPanelHeight = 216;
    static constexpr int kCheckButtonTag = 10003;
    static constexpr int kCheckLabelTag = 10004;
    static constexpr std::string_view kWhisperText = "悄悄话";
    // User default: a new status editor switches location on by itself.
    static constexpr std::string_view kPublishLocationStateKey = KNPublisherBottomBarPlace::kPublishLocationStateKey;

    static std::shared_ptr<KNPublisherBottomBar> create(const gfx::Rect& frame = {});
    explicit KNPublisherBottomBar(const gfx::Rect& frame = {});

    void setBtnDelegate(std::weak_ptr<KNPublisherBottomBtnDelegate> delegate) { delegate_ = std::move(delegate); }
    void setParentViewController(std::weak_ptr<ui::ViewController> parent) { parent_ = std::move(parent); }
    std::shared_ptr<ui::ViewController> parentViewController() const { return parent_.lock(); }

    // --- Counter
    int32_t maxCount() const { return maxCount_; }
    void setMaxCount(int32_t maxCount);
    int32_t currentCount() const { return currentCount_; }
    // Red while above the maximum. Answers true.
    bool setCurrentTextCount(int32_t count);
    const std::shared_ptr<ui::Label>& statisticsLable() const { return statisticsLable_; }

    // --- Buttons
    const std::shared_ptr<ui::Button>& locationButton() const { return locationButton_; }
    const std::shared_ptr<ui::Button>& photoButton() const { return photoButton_; }
    const std::shared_ptr<ui::Button>& atButton() const { return atButton_; }
    const std::shared_ptr<ui::Button>& expressionButton() const { return expressionButton_; }
    bool locationButtonEnable() const { return locationButtonEnable_; }
    void setLocationButtonEnable(bool enable);
    bool photoButtonEnable() const { return photoButtonEnable_; }
    void setPhotoButtonEnable(bool enable);
    bool atButtonEnable() const { return atButtonEnable_; }
    void setAtButtonEnable(bool enable);
    bool expressionButtonEnable() const { return expressionButtonEnable_; }
    void setExpressionButtonEnable(bool enable);
    bool infoBgviewEnable() const { return infoBgviewEnable_; }
    void setInfoBgviewEnable(bool enable);
    // Applied at the next layout.
    void setCheckBoxViewEnable(bool enable);
    bool checkBoxViewEnable() const { return checkBoxViewEnable_; }

    static constexpr int64_t kWhisperAtCode = 40058;
    static constexpr int64_t kNoAtCode = 25001;

    // The @-picker's answer: the picks become "@name(id)" mentions for the owner, unless it inserts them.
    void atFriendFinished(const base::Array* picks) override;
    // The mention text of picks ({id: name} each), one after another.
    static std::string mentionText(const base::Array& picks);
    const std::shared_ptr<KVAlertView>& alertView() const { return alertView_; }

    // The handling of one button code; true when it refused.
    bool btnChange(int code);
    // The target of the four buttons.
    void buttonClick(ui::Button& button);

    // --- Check box (nothing while hidden)
    bool getCheckState() const;
    void setCheckState(bool checked);
    void enableCheckButton(bool enable);
    void setCheckInfo(const std::string& text);

    // --- Panels
    void resetButtonState();
    void resetAllState();
    bool expressionButtonFocus() const { return expressionButtonFocus_; }
    bool photoButtonFocus() const { return photoButtonFocus_; }
    void setPhotoButtonFocus(bool focus) { photoButtonFocus_ = focus; }
    bool isGoToAtFriends() const { return isGoToAtFriends_; }
    void setHasForceEnableLocationButton(bool value) { hasForceEnableLocationButton_ = value; }
    bool hasForceEnableLocationButton() const { return hasForceEnableLocationButton_; }
    const std::shared_ptr<ui::View>& bottomExtView() const { return bottomExtView_; }
    const std::shared_ptr<ui::View>& infoBgView() const { return infoBgView_; }
    // The photo strip, built on first use in the view that holds the bar (tag 1048).
    static constexpr int kMultiPicsTag = 1048;
    const std::shared_ptr<KNPublisherMultiPicsContainerView>& multiPicsContainerView();
    void addMultiPicsContainerView();
    // The badge counts the owner's selected photos; hidden at 0.
    void updatePhotoButtonBadgeNumber();
    void setPhotoBadgeNumber(size_t count);
    const std::shared_ptr<ui::Button>& photoBadgeButton() const { return photoBadgeButton_; }

    // The emoticon keyboard's code goes to the owner's text (kind 2).
    void addEmotionInText(const std::string& code) override;
    // The shared emoticon keyboard in the panel area, under the view that holds the bar.
    void addexpressionExtView();

    // --- Owner's settings
    bool isWhisper() const { return isWhisper_; }
    void setIsWhisper(bool whisper) { isWhisper_ = whisper; }
    bool canAtFriend() const { return canAtFriend_; }
    void setCanAtFriend(bool can) { canAtFriend_ = can; }
    // The owner whose friends alone may be mentioned; nothing: anybody.
    const std::optional<int64_t>& uid() const { return uid_; }
    void setUid(std::optional<int64_t> uid) { uid_ = uid; }
    int32_t pickerType() const { return pickerType_; }
    void setPickerType(int32_t type) { pickerType_ = type; }

    // --- Place
    static constexpr std::string_view kLocatingText = KNPublisherBottomBarPlace::kLocatingText;
    static constexpr std::string_view kLocateFailedText = KNPublisherBottomBarPlace::kLocateFailedText;
    // A cached place this near (metres) stands for the position; a photo place this far is asked again.
    static constexpr double kSamePlaceDistance = KNPublisherBottomBarPlace::kSamePlaceDistance;
    static constexpr double kPhotoPlaceDistance = KNPublisherBottomBarPlace::kPhotoPlaceDistance;
    static constexpr int kLocationAlertTag = KNPublisherBottomBarPlace::kLocationAlertTag;

    KNPublisherBottomBarPlace& place() { return *place_; }
    // Empty without a chosen place; otherwise place_id, place_name, gps_longitude, gps_latitude and others.
    const base::Dictionary& locationInfo() const { return place_->locationInfo(); }
    // The place exactly as given (openers that bring their own).
    void setLocationInfo(base::Dictionary info) { place_->setLocationInfo(std::move(info)); }
    // Attaches a place: the position it was found for, its own position, and the photo's when there is one.
    void addLocationInfo(base::Dictionary place) { place_->addLocationInfo(std::move(place)); }
    const base::Dictionary& photoLocation() const { return place_->photoLocation(); }
    // {lat_gps, lon_gps}: the place near the photo (cached within 500 m, else asked); nothing clears it.
    void setPhotoLocation(const base::Dictionary* location) { place_->setPhotoLocation(location); }
    // The place of the current position, unless a photo decides it.
    void getPoiListFromCache() { place_->getPoiListFromCache(); }
    // {lat_gps, lon_gps} in millionths of a degree, signed by the hemisphere, from a "{GPS}" dictionary with
    // Latitude and Longitude; nothing without them. With `refuse`, positions that are no place are refused too:
    // the box around (0, 0), longitudes above 180 and latitudes above 60.
    static std::optional<base::Dictionary> photoLocationFromGPS(const base::Value& gps, bool refuse) {
        return KNPublisherBottomBarPlace::photoLocationFromGPS(gps, refuse);
    }
    void getPhotoPoi() { place_->getPhotoPoi(); }
    // A photo selection's information: its GPS gives the photo location; without one the earlier photo's place
    // is dropped and the member's position is looked up again.
    void updateBottombarPoiList(const base::Value& photoInfo);
    bool isLocationSucess() const { return place_->isLocationSucess(); }
    // The next locating was not asked for by the member (location switched on by the setting): a failure only
    // shows in the place row, without the alert.
    void setQuietLocating(bool quiet) { place_->setQuietLocating(quiet); }
    void preLocateFinished(const KCLocationCache& location) { place_->preLocateFinished(location); }
    void preLocateFailed(const KCError& error) { place_->preLocateFailed(error); }
    // Only the location alert switches automatic location off.
    bool commonAlertViewDone(KVAlertView& alert) { return place_->commonAlertViewDone(alert); }
    // The name the place row shows (a place, "正在定位..." or "定位失败").
    std::string placeText() const { return place_->placeText(); }
    const std::shared_ptr<ui::View>& locationView() const { return place_->locationView(); }
    const std::shared_ptr<ui::Button>& placeNameButton() const { return place_->placeNameButton(); }
    const std::shared_ptr<ui::Button>& placeArrowButton() const { return place_->placeArrowButton(); }
    const std::shared_ptr<ui::ActivityIndicator>& placeSpinner() const { return place_->placeSpinner(); }
    // The place list around the photo's point or the position, the current place marked; only once a place was
    // found.
    void locationButtonClick() { place_->locationButtonClick(); }
    // The place picked from the list replaces the found one (null: the list closed without a choice).
    void didSlectedPoiItem(const base::Value& place) { place_->didSlectedPoiItem(place); }
    bool hasSelectLocationPOI() const { return place_->hasSelectLocationPOI(); }
    void setHasSelectLocationPOI(bool chosen) { place_->setHasSelectLocationPOI(chosen); }
    static constexpr int kPlaceNameTag = KNPublisherBottomBarPlace::kPlaceNameTag;
    static constexpr int kPlaceArrowTag = KNPublisherBottomBarPlace::kPlaceArrowTag;
    static constexpr int kPlacePlateTag = KNPublisherBottomBarPlace::kPlacePlateTag;
    static constexpr int kPlaceIconTag = KNPublisherBottomBarPlace::kPlaceIconTag;
    static constexpr int kPlaceSpinnerTag = KNPublisherBottomBarPlace::kPlaceSpinnerTag;

    // The bar and its button row in one colour, without the row's picture and top line (the comment bar's looks).
    void setBarColour(const gfx::Color& colour);

    // Voice is not offered here.
    void cancleAudio() {}

    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    void build();
    // A one-button alert with the text of the code.
    void showAlertWithCode(int64_t code);
    // A new selection from the photo strip: the owner takes it, location comes on once, the photo's GPS
    // decides the place.
    void photosPicked(const base::Value& photoExifInfo, const base::Value& mediaInfo);
    void placePhotoBadge();
    void openAtPicker();
    std::shared_ptr<ui::Button> makeButton(int code, std::string_view image, std::string_view selected,
                                           bool selectedToo);
    void updateCounter();
    void placeCounter();
    void applySkin();
    void checkTapped();
    void tellCheck();

    std::weak_ptr<KNPublisherBottomBtnDelegate> delegate_;
    std::shared_ptr<KVAlertView> alertView_;
    std::weak_ptr<ui::ViewController> parent_;
    std::shared_ptr<ui::View> infoBgView_;
    std::shared_ptr<ui::View> topLine_;
    std::shared_ptr<ui::Label> statisticsLable_;
    std::shared_ptr<ui::View> buttonBgView_;
    std::shared_ptr<ui::ImageView> buttonBackground_;
    std::shared_ptr<ui::View> checkBoxView_;
    std::shared_ptr<ui::Button> checkButton_;
    std::shared_ptr<ui::Label> checkLabel_;
    std::shared_ptr<ui::Button> locationButton_;
    std::shared_ptr<ui::Button> photoButton_;
    std::shared_ptr<ui::Button> atButton_;
    std::shared_ptr<ui::Button> expressionButton_;
    std::shared_ptr<ui::View> bottomExtView_;
    std::shared_ptr<KNPublisherMultiPicsContainerView> multiPicsContainerView_;
    std::shared_ptr<ui::Button> photoBadgeButton_;
    std::shared_ptr<KNPublisherBottomBarPlace> place_;
    int32_t maxCount_ = kDefaultMaxCount;
    int32_t currentCount_ = 0;
    int32_t pickerType_ = 0;
    std::optional<int64_t> uid_;
    bool isWhisper_ = false;
    bool canAtFriend_ = true;
    bool locationButtonEnable_ = true;
    bool photoButtonEnable_ = true;
    bool atButtonEnable_ = true;
    bool expressionButtonEnable_ = true;
    bool infoBgviewEnable_ = true;
    bool checkBoxViewEnable_ = false;
    bool expressionButtonFocus_ = false;
    bool photoButtonFocus_ = false;
    bool isGoToAtFriends_ = false;
    bool hasForceEnableLocationButton_ = false;
};
