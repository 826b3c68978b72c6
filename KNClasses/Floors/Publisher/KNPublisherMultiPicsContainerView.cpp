/*
 * Shows the photos picked for a post in a strip, above a small table with the target album and the
 * high quality switch. mediaInfo_ is the shared state: results of the picker and the editor pass
 * through setMediaInfo, which derives the assets, edit records and metadata from it and rebuilds
 * the strip, after which pickCompletionBlock_ informs the host. Two relays stand between the panel
 * and those controllers and refer to it weakly. Album and quality are remembered per member in the
 * user defaults and written back into mediaInfo_ when it is replaced.
 */
#include "KNClasses/Floors/Publisher/KNPublisherMultiPicsContainerView.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kKNMultiPicsStripHeight = 85;

gfx::Color knMultiPicsColour(KCResManager& skin, std::string_view key, gfx::Color fallback) {
    // The fallback keeps the panel readable with a skin that lacks the colour.
    return skin.colorForKey(key).value_or(fallback);
}

} // namespace

std::shared_ptr<KNPublisherMultiPicsContainerView> KNPublisherMultiPicsContainerView::create(const gfx::Rect& frame) {
    // Construction takes two steps because build uses shared_from_this, which throws until a
    // shared_ptr owns the panel.
    auto panel = KNView::make<KNPublisherMultiPicsContainerView>(frame);
    panel->build();
    return panel;
}

KNPublisherMultiPicsContainerView::KNPublisherMultiPicsContainerView(const gfx::Rect& frame) : KNView(frame) {}

void KNPublisherMultiPicsContainerView::build() {
    const double width = bounds().width();
    std::weak_ptr<KNPublisherMultiPicsContainerView> weak =
        std::static_pointer_cast<KNPublisherMultiPicsContainerView>(shared_from_this());
    multiSelectView_ = KNImagePickerMultiSelectView::initWithFrame(
        gfx::Rect(0, 1, width, kKNMultiPicsStripHeight), [weak](const KNImagePickerMultiSelectItem* item, bool isAdd) {
            const auto self = weak.lock();
            // The add tile may come without an item, so item is read only for a tap on a photo.
            // For an add the index is merely the current count, and selected does not use it.
            if (self && (isAdd || item)) {
                self->selected(isAdd ? self->selectedAssets_.size() : self->multiSelectView_->indexOfItem(*item),
                               isAdd);
            }
        });
    multiSelectView_->setMaxItemsCount(kMaxNumberOfAssetsPick);
    addSubview(multiSelectView_);

    settingTableView_ = ui::TableView::create({5, 104, width - 10, bounds().height() - kKNMultiPicsStripHeight},
                                              ui::TableViewStyle::Grouped);
    settingTableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(
        std::static_pointer_cast<KNPublisherMultiPicsContainerView>(shared_from_this())));
    settingTableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(
        std::static_pointer_cast<KNPublisherMultiPicsContainerView>(shared_from_this())));
    settingTableView_->setBackgroundColor(gfx::Color::clearColor());
    settingTableView_->setScrollEnabled(false);
    settingTableView_->setSectionHeaderHeight(0);
    settingTableView_->setSectionFooterHeight(0);
    settingTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    addSubview(settingTableView_);

    lineView_ = ui::View::create({0, 0, 320, 1});
    addSubview(lineView_);
    // The saved album is read before the skin step, because that step reloads the table and the
    // album row shows albumName_.
    getOldAlbumInfo();
    changeSkinAction(*KCResManager::sharedInstance());
}

void KNPublisherMultiPicsContainerView::changeSkinAction(KCResManager& manager) {
    setBackgroundColor(knMultiPicsColour(manager, "multiPicsSettingTableViewBgColor", gfx::Color::whiteColor()));
    // A skin change can come before build. The strip, line and table are made together there, so
    // testing one of them covers the three.
    if (multiSelectView_) {
        multiSelectView_->setBackgroundColor(
            knMultiPicsColour(manager, "multiPicsSelectViewBgColor", gfx::Color::whiteColor()));
        lineView_->setBackgroundColor(
            knMultiPicsColour(manager, "50aPublisherEmotionLineColor", gfx::Color::lightGrayColor()));
        // Cells take their colours when they are created, so a reload is what recolours them. It
        // also makes a new quality switch, set again from the stored value.
        settingTableView_->reloadData();
    }
    setNeedsLayout();
}

// --- Selection

void KNPublisherMultiPicsContainerView::setMediaInfo(base::Value mediaInfo) {
    // Anything but a dictionary is treated as an empty one, so the set calls below have something
    // to write into and the panel ends up with no photos.
    mediaInfo_ = mediaInfo.isDictionary() ? std::move(mediaInfo) : base::Value(base::Dictionary());
    // This refers into mediaInfo_, so the list is copied out before the entries below are written.
    const base::Value& assets = mediaInfo_.find(kKNImagePickerControllerALAssets);
    selectedAssets_ = assets.asArray().toArray();
    filterEffectRecordDictionary_ = mediaInfo_.find(kKNImagePickerControllerFilterEffectDic);
    photoExifInfo_ = readPhotoInfoFromeSelectAssets(base::Value(selectedAssets_));
    // The panel's own album and quality settings win over those in the incoming dictionary.
    // Without a chosen album the entry is left as it came, and before the table has made its
    // switch the quality is written as off.
    if (albumIdString_) {
        mediaInfo_.set(std::string(kKNMultiPicsAlbumId), *albumIdString_);
    }
    mediaInfo_.set(std::string(kKNMultiPicsImageQuality), highQualityUISwitch_ && highQualityUISwitch_->isOn());
    rebuildStrip();
    if (mediaInfo_.find("imageClipped").asBool().value_or(false)) {
        toast(kClippedText);
    }
}

void KNPublisherMultiPicsContainerView::rebuildStrip() {
    // The strip is rebuilt from scratch in the order of selectedAssets_, so a position in the
    // strip is also the index of the photo there. editPhotoAtIndex depends on that match.
    multiSelectView_->deleteAllItem();
    for (const base::Value& asset : selectedAssets_) {
        const base::Value& recordValue =
            filterEffectRecordDictionary_.find(KNImageEditViewController::keyForFilterEffectRecordWithAsset(asset));
        gfx::ImagePtr preview;
        if (KNFilterEffectRecord::isRecord(recordValue)) {
            preview = KNFilterEffectRecord::fromValue(recordValue).filterThumbnailImage();
        }
        // An edited photo shows its filtered thumbnail; a photo without a record, or whose record
        // has no thumbnail, falls back to its own.
        KNImagePickerMultiSelectItem item(preview ? preview : ALAssetImage::thumbnail(asset));
        item.userInfo = asset;
        multiSelectView_->addItem(std::move(item));
    }
}

void KNPublisherMultiPicsContainerView::selected(size_t index, bool isAdd) {
    if (!isAdd) {
        editPhotoAtIndex(index);
        return;
    }
    // Stops a second tap from opening another picker while one is on its way. The finish and
    // cancel handlers clear the flag, so a new way out of the picker has to end in one of them.
    if (isShowingAsssetOrEditController_) {
        return;
    }
    // Tested before the flag is set; otherwise the alert would leave the add tile locked, as no
    // picker would follow to clear it.
    if (selectedAssets_.size() >= kMaxNumberOfAssetsPick) {
        showPickedMaxAlertView();
        return;
    }
    isShowingAsssetOrEditController_ = true;
    enterAlbum();
}

namespace {

// Hands the own picker's result to the panel, which stays out of the picker's way.
class PanelImagePickerRelay : public KNImagePickerControllerDelegate {
public:
    explicit PanelImagePickerRelay(std::weak_ptr<KNPublisherMultiPicsContainerView> panel) : panel_(std::move(panel)) {}
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                              const base::Value& info) override {
        // The picker is closed before the panel is looked up, so it goes away even if the panel no
        // longer exists.
        picker.dismissModalViewController();
        if (const auto panel = panel_.lock()) {
            panel->pickerDidFinish(info);
        }
    }
    void knImagePickerControllerDidCancel(KNImagePickerController& picker) override {
        // The records are copied before the picker is dismissed, because the panel compares them
        // afterwards.
        const base::Value records(picker.filterEffectRecordDictionary());
        picker.dismissModalViewController();
        if (const auto panel = panel_.lock()) {
            panel->knImagePickerControllerDidCancel(records);
        }
    }

private:
    std::weak_ptr<KNPublisherMultiPicsContainerView> panel_;
};

// Passes the editor's result to the panel, which reads it and closes the editor itself. If the
// panel is gone, the relay closes the editor so it does not stay open with nobody to answer.
class PanelImageEditRelay : public KNImageEditViewControllerDelegate {
public:
    explicit PanelImageEditRelay(std::weak_ptr<KNPublisherMultiPicsContainerView> panel) : panel_(std::move(panel)) {}
    void knImageEditViewControllerDidFinishPickingMediaWithInfo(KNImageEditViewController& editor,
                                                                const base::Value& info) override {
        if (const auto panel = panel_.lock()) {
            panel->knImageEditViewControllerDidFinish(editor, info);
        } else {
            editor.dismissModalViewControllerAnimated(true);
        }
    }
    void knImageEditViewControllerDidCancel(KNImageEditViewController& editor) override {
        if (const auto panel = panel_.lock()) {
            panel->knImageEditViewControllerDidCancel(editor);
        } else {
            editor.dismissModalViewControllerAnimated(true);
        }
    }

private:
    std::weak_ptr<KNPublisherMultiPicsContainerView> panel_;
};

} // namespace

void KNPublisherMultiPicsContainerView::enterAlbum() {
    const auto app = KSAppDelegate::sharedInstance();
    if (!app) {
        // Nothing can be presented, so the visit ends as a cancel: that clears the showing flag,
        // and the empty dictionary means no files are deleted.
        knImagePickerControllerDidCancel(base::Value(base::Dictionary{}));
        return;
    }
    auto picker = KNImagePickerController::initWithDefaultAsset();
    // The strip's library photos show chosen in the grid, so the picker counts them against the nine.
    std::vector<device::PhotoAsset> chosen;
    for (const auto& asset : selectedAssets_) {
        // Photos without an address, and those the library no longer finds, are left out of the
        // grid's choice; pickerDidFinish keeps the former in the strip.
        if (const auto url = asset.find("url").asString()) {
            if (auto found = device::PhotoLibrary::assetForURL(*url)) {
                chosen.push_back(std::move(*found));
            }
        }
    }
    picker->setSelectedAssetsArray(std::move(chosen));
    // The edits made so far stay with their photos, and the host's kind of choice holds.
    picker->setFilterEffectRecordDictionary(filterEffectRecordDictionary_.isDictionary()
                                                ? filterEffectRecordDictionary_.asDictionary()
                                                : base::Dictionary{});
    picker->setPickerType(pickerType_);
    pickerRelay_ = std::make_shared<PanelImagePickerRelay>(
        std::static_pointer_cast<KNPublisherMultiPicsContainerView>(shared_from_this()));
    // The relay holds the panel weakly, so keeping it in pickerRelay_ creates no ownership cycle.
    picker->setImagePickerControllerDelegate(pickerRelay_);
    app->presentModelViewController(picker, 1);
}

void KNPublisherMultiPicsContainerView::pickerDidFinish(const base::Value& pickerInfo) {
    // The picker answers with its whole choice; photos the strip holds from elsewhere stay first.
    base::Array assets;
    for (const auto& asset : selectedAssets_) {
        // Assets with an address are dropped here because the picker's answer decides about them.
        // If the strip holds A without an address and B with one, and the picker answers B and C,
        // the result is A, B, C; if B was deselected, it is A, C. Keeping B here would show it
        // twice.
        if (!asset.find("url").isString()) {
            assets.push_back(asset);
        }
    }
    for (const auto& asset : pickerInfo.find(kKNImagePickerControllerALAssets).asArray()) {
        assets.push_back(asset);
    }
    // Starts from a copy of the current dictionary, so that just the asset list is replaced.
    base::Value info = mediaInfo_;
    info.set(std::string(kKNImagePickerControllerALAssets), base::Value(std::move(assets)));
    knImagePickerControllerDidFinish(std::move(info));
}

void KNPublisherMultiPicsContainerView::knImagePickerControllerDidFinish(base::Value mediaInfo) {
    isShowingAsssetOrEditController_ = false;
    // Set before setMediaInfo, which rebuilds the strip; the picker's photos are at its end.
    multiSelectView_->setNeedSrollToEnd(true);
    setMediaInfo(std::move(mediaInfo));
    if (pickCompletionBlock_) {
        // Called after setMediaInfo, so the host gets the metadata and dictionary that belong to
        // the new selection.
        pickCompletionBlock_(photoExifInfo_, mediaInfo_);
    }
}

void KNPublisherMultiPicsContainerView::knImagePickerControllerDidCancel(const base::Value& pickerRecords) {
    // Edits made during this visit only: records the panel held before keep their files.
    if (pickerRecords.isDictionary()) {
        base::Dictionary fresh;
        for (const auto& [key, record] : pickerRecords.asDictionary()) {
            // Compares the values and not just the keys, so a photo edited again during the visit
            // counts as fresh although the panel already holds a record for it. An unchanged
            // record is skipped and its file stays.
            if (filterEffectRecordDictionary_.find(key) != record) {
                fresh.set(std::string(key), record);
            }
        }
        deleteDiskImageWithRecordDic(base::Value(std::move(fresh)));
    }
    isShowingAsssetOrEditController_ = false;
}

void KNPublisherMultiPicsContainerView::editPhotoAtIndex(size_t index) {
    // Remembered even if no editor opens; the strip scrolls back to this photo after an edit or an
    // album choice.
    lastSelectItemIndex_ = index;
    const auto parent = parent_.lock();
    // Without a parent there is nothing to present from, and an index past the end would start the
    // editor on a photo that does not exist.
    if (!parent || index >= selectedAssets_.size()) {
        return;
    }
    std::vector<base::Value> assets(selectedAssets_.begin(), selectedAssets_.end());
    auto editor = KNBaseViewController::make<KNImageEditViewController>();
    // The editor pages through the photos in the strip and starts with each of them chosen. The
    // cancel handler later compares the number still chosen with this list.
    editor->setAssetsArray(assets);
    editor->setSelectedAssetsArray(std::move(assets));
    editor->setFilterEffectRecordDictionary(filterEffectRecordDictionary_.isDictionary()
                                                ? filterEffectRecordDictionary_.asDictionary()
                                                : base::Dictionary{});
    editor->setInitialPageIndex(static_cast<int64_t>(index));
    editorRelay_ = std::make_shared<PanelImageEditRelay>(
        std::static_pointer_cast<KNPublisherMultiPicsContainerView>(shared_from_this()));
    editor->setDelegate(editorRelay_);
    parent->presentModalViewController(editor, true);
}

void KNPublisherMultiPicsContainerView::knImageEditViewControllerDidFinish(KNImageEditViewController& editor,
                                                                           const base::Value& mediaInfo) {
    isShowingAsssetOrEditController_ = false;
    // The editor's dictionary replaces the panel's as a whole, unlike the picker's, which is
    // merged in pickerDidFinish.
    setMediaInfo(mediaInfo);
    multiSelectView_->setNeedSrollToEnd(false);
    // Done after the rebuild, as the items must exist again before one can be brought into view.
    // Scrolling to the end is switched off so the edited photo stays in sight.
    multiSelectView_->makeItemVisibleAtIndex(lastSelectItemIndex_);
    if (pickCompletionBlock_) {
        pickCompletionBlock_(photoExifInfo_, mediaInfo_);
    }
    editor.dismissModalViewControllerAnimated(true);
}

void KNPublisherMultiPicsContainerView::knImageEditViewControllerDidCancel(KNImageEditViewController& editor) {
    isShowingAsssetOrEditController_ = false;
    const auto kept = editor.selectedAssetsArray();
    // Cancelling discards edits but not deselections. If the strip had five photos and four are
    // still chosen, the selection is rebuilt with those four; an equal count leaves mediaInfo_ as
    // it was.
    if (kept.size() != selectedAssets_.size()) {
        // A copy, because setMediaInfo below replaces the member. It goes back whole, so the
        // records of dropped photos stay in it.
        const base::Dictionary records = filterEffectRecordDictionary_.isDictionary()
                                             ? filterEffectRecordDictionary_.asDictionary()
                                             : base::Dictionary{};
        base::Array assets;
        base::Array urls;
        for (const auto& asset : kept) {
            assets.push_back(asset);
            const base::Value& value =
                records.find(KNImageEditViewController::keyForFilterEffectRecordWithAsset(asset));
            // A photo without an edit record adds no path, so urls can be shorter than assets and
            // its positions do not match: three kept photos of which one was edited give three
            // assets and one path.
            if (!KNFilterEffectRecord::isRecord(value)) {
                continue;
            }
            const auto record = KNFilterEffectRecord::fromValue(value);
            // The watermarked file is preferred, then the plain filtered one. path refers into
            // record, which is why record is a named local that lives as long as the reference.
            const std::string& path = !record.filterAddedWaterMarkImageFilePath.empty()
                                          ? record.filterAddedWaterMarkImageFilePath
                                          : record.filterImageFilePath;
            if (!path.empty()) {
                urls.push_back(base::Value(path));
            }
        }
        // Built from an empty dictionary, so entries other than these three are not carried over;
        // setMediaInfo adds album and quality again.
        base::Value info{base::Dictionary{}};
        info.set(std::string(kKNImagePickerControllerALAssets), base::Value(std::move(assets)));
        info.set(std::string(kKNImagePickerControllerUIImageUrls), base::Value(std::move(urls)));
        info.set(std::string(kKNImagePickerControllerFilterEffectDic), base::Value(records));
        setMediaInfo(std::move(info));
    }
    // The records this visit made, none of which was confirmed.
    for (const auto& [key, record] : editor.tempCacheRecordsDictionary()) {
        if (record) {
            record->deleteImageFromDisk();
        }
    }
    // The host is told after each cancel, even if the selection did not change.
    if (pickCompletionBlock_) {
        pickCompletionBlock_(photoExifInfo_, mediaInfo_);
    }
    multiSelectView_->setNeedSrollToEnd(false);
    multiSelectView_->makeItemVisibleAtIndex(lastSelectItemIndex_);
    editor.dismissModalViewControllerAnimated(true);
}

void KNPublisherMultiPicsContainerView::showPickedMaxAlertView() {
    char title[64];
    // The title is used as a format with one int argument, so a new text must keep exactly one
    // integer conversion. snprintf cuts the result at 63 bytes, which a longer text in a
    // multi-byte encoding reaches quickly.
    std::snprintf(title, sizeof title, std::string(kMaxPickedTitle).c_str(), static_cast<int>(kMaxNumberOfAssetsPick));
    KLAlertPresenter::current()->showAlert(KLAlert{title, std::nullopt, std::string("确定"), {}, {}});
}

void KNPublisherMultiPicsContainerView::toast(std::string_view text) {
    KLHeadsUp headsUp;
    headsUp.text = std::string(text);
    headsUp.containerView = shared_from_this();
    headsUp.margin = 10;
    headsUp.hideAfter = 1.5;
    KLAlertPresenter::current()->showHeadsUp(headsUp);
}

void KNPublisherMultiPicsContainerView::sendSelectedImages() {
    sendSelectImagesWithMediaInfo(mediaInfo_);
}

// --- Album

void KNPublisherMultiPicsContainerView::didFinishSelectedAlbum(const std::string& title, int64_t aid) {
    multiSelectView_->makeItemVisibleAtIndex(lastSelectItemIndex_);
    albumName_ = title;
    albumIdString_ = std::to_string(aid);
    // If there is no dictionary yet, the album is not lost: setMediaInfo adds it from
    // albumIdString_ when photos arrive.
    if (mediaInfo_.isDictionary()) {
        mediaInfo_.set(std::string(kKNMultiPicsAlbumId), *albumIdString_);
    }
    settingTableView_->reloadData();
    // Saved with the id as text, the form getOldAlbumInfo expects when the panel is next built.
    saveAlbumInfo(base::Dictionary{{"id", base::Value(*albumIdString_)}, {"title", base::Value(albumName_)}});
}

std::string KNPublisherMultiPicsContainerView::memberKey(std::string_view key) {
    // Joins the key and the member's id, so settings of members sharing a device stay apart:
    // member 42 gets the key followed by "_42". Without a known id the suffix is "_0".
    return std::string(key) + "_" + std::to_string(KCMainUser::sharedInstance()->userId().value_or(0));
}

void KNPublisherMultiPicsContainerView::saveAlbumInfo(const base::Dictionary& album) {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    // The client's version is written along with the album, because getAlbumInfo rejects an album
    // whose stored version does not match.
    defaults.setObject(base::Value(KCConfig::globalConfig()->version()), kAlbumVersionKey);
    defaults.setObject(base::Value(base::KeyedArchiver::archivedData(base::Value(album))), memberKey(kAlbumInfoKey));
    (void)defaults.synchronize();
}

std::optional<base::Dictionary> KNPublisherMultiPicsContainerView::getAlbumInfo() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    // A saved album is forgotten with the client's version: albums may have changed meanwhile.
    if (defaults.stringForKey(kAlbumVersionKey) != KCConfig::globalConfig()->version()) {
        defaults.removeObjectForKey(memberKey(kAlbumInfoKey));
        return std::nullopt;
    }
    const auto data = defaults.dataForKey(memberKey(kAlbumInfoKey));
    // Missing data is turned into a failed result, so the single test below covers an album that
    // is absent, unreadable or not a dictionary.
    const auto album = data ? base::KeyedUnarchiver::unarchiveValueWithData(*data)
                            : base::fail(base::kFormatDomain, 0, "no stored album");
    if (!album || !album->isDictionary()) {
        return std::nullopt;
    }
    return album->asDictionary();
}

void KNPublisherMultiPicsContainerView::getOldAlbumInfo() {
    const auto album = getAlbumInfo();
    if (album && !album->empty()) {
        albumName_ = std::string(album->find("title").asString().value_or(kDefaultAlbumName));
        // The id is taken only if it is text. Otherwise albumIdString_ stays unset, and
        // setMediaInfo then adds no album to the photos.
        if (const auto id = album->find("id").asString()) {
            albumIdString_ = std::string(*id);
        }
    }
}

// --- Quality

bool KNPublisherMultiPicsContainerView::isFirstShowInterface() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    const std::string key = memberKey(kFirstShowKey);
    // Answers true once for each member and stores false in the same step, so asking is not free
    // of effects: a second call already gives false.
    if (defaults.objectForKey(key).isNull()) {
        defaults.setBool(false, key);
        return true;
    }
    return defaults.boolForKey(key);
}

void KNPublisherMultiPicsContainerView::getIsHighQualityFromUserDefault() {
    // High quality is the default at the member's first visit, as the stored choice is not
    // consulted then. From the second read on the stored value decides, which works because
    // cellForRowAtIndexPath saves the switch right after setting it; without that save the first
    // reload would read a key that was never written.
    oldIsHighQuality_ =
        isFirstShowInterface() || base::UserDefaults::standardUserDefaults().boolForKey(memberKey(kHighQualityKey));
}

void KNPublisherMultiPicsContainerView::saveIsHighQualityToUserDefault() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    // Needs an existing switch; changeHighQuality tests for it before calling.
    defaults.setBool(highQualityUISwitch_->isOn(), memberKey(kHighQualityKey));
    (void)defaults.synchronize();
}

void KNPublisherMultiPicsContainerView::changeHighQuality() {
    const bool on = highQualityUISwitch_ && highQualityUISwitch_->isOn();
    if (mediaInfo_.isDictionary()) {
        // Keeps the dictionary in step with the switch, as the photos are sent with mediaInfo_.
        // This runs when the member flips the switch and also each time the quality row is built,
        // so changeImageQualityBlock_ can be called without a change.
        mediaInfo_.set(std::string(kKNMultiPicsImageQuality), on);
    }
    if (highQualityUISwitch_) {
        saveIsHighQualityToUserDefault();
    }
    if (changeImageQualityBlock_) {
        changeImageQualityBlock_(on);
    }
}

// --- Table

int KNPublisherMultiPicsContainerView::numberOfRowsInSection(ui::TableView&, int) {
    return 2;
}

std::optional<double> KNPublisherMultiPicsContainerView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

ui::TableViewCellPtr KNPublisherMultiPicsContainerView::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                              const ui::IndexPath& indexPath) {
    if (indexPath.row > 1) {
        return nullptr;
    }
    auto& skin = *KCResManager::sharedInstance();
    const gfx::Color text = knMultiPicsColour(skin, "multiPicsItemTextColor", gfx::Color::blackColor());
    // A new cell is made each time instead of reusing one, so subviews such as the album label do
    // not pile up.
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
    cell->textLabel()->setFont(gfx::Font::boldSystemFont(15));
    cell->textLabel()->setTextColor(text);
    cell->setBackgroundColor(knMultiPicsColour(skin, "systemSettingItemBgColor", gfx::Color::whiteColor()));
    const double width = tableView.bounds().width();
    if (indexPath.row == 0) {
        cell->textLabel()->setText("上传相册:");
        const gfx::ImagePtr icon = skin.imageForKey("system_setting_icon");
        const gfx::Size iconSize = icon ? icon->size() : gfx::Size(9, 13);
        auto disclosure = ui::Button::create({0, 0, iconSize.width, iconSize.height});
        disclosure->setImage(icon, ui::ControlStateNormal);
        disclosure->setEnabled(false);
        cell->setAccessoryView(disclosure);
        auto album = ui::Label::create();
        album->setFont(gfx::Font::boldSystemFont(15));
        album->setTextColor(text);
        album->setBackgroundColor(gfx::Color::clearColor());
        album->setTextAlignment(gfx::TextAlignment::Center);
        album->setText(albumName_);
        const gfx::Size fit = album->sizeThatFits({170, kRowHeight});
        // The name is limited to 170 points and ends at a fixed right edge, left of the icon. In a
        // table 310 wide with a 9 point icon, a 60 point name starts at 201 and ends at 261; a
        // longer name grows to the left.
        const double textWidth = std::min(170.0, fit.width);
        album->setFrame(
            {width - 40 - iconSize.width - textWidth, (kRowHeight - fit.height) / 2, textWidth, fit.height});
        cell->contentView()->addSubview(album);
    } else {
        cell->textLabel()->setText("高清图片:");
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        // Each build of this row replaces the switch, so its state cannot be carried by the old
        // control and is read from the user defaults below.
        highQualityUISwitch_ = ui::Switch::create();
        std::weak_ptr<KNPublisherMultiPicsContainerView> weak =
            std::static_pointer_cast<KNPublisherMultiPicsContainerView>(shared_from_this());
        // The panel owns the switch, so a strong reference in this callback would form a cycle and
        // neither would be freed.
        highQualityUISwitch_->addTarget(this, ui::ControlEventValueChanged, [weak](ui::Control&) {
            if (const auto self = weak.lock()) {
                self->changeHighQuality();
            }
        });
        cell->setAccessoryView(highQualityUISwitch_);
        getIsHighQualityFromUserDefault();
        // The stored value has to be in the switch before changeHighQuality runs, since that reads
        // the switch and saves what it finds.
        highQualityUISwitch_->setOn(oldIsHighQuality_);
        changeHighQuality();
    }
    return cell;
}

std::optional<ui::IndexPath>
KNPublisherMultiPicsContainerView::willSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    // The quality row is worked by its switch, so the row itself refuses selection.
    if (indexPath.row == 1) {
        return std::nullopt;
    }
    return indexPath;
}

void KNPublisherMultiPicsContainerView::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                const ui::IndexPath& indexPath) {
    // The album list picks the target album and answers through didFinishSelectedAlbum.
    if (indexPath.row == 0) {
        enterNetAlbumList();
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void KNPublisherMultiPicsContainerView::enterNetAlbumList() {
    const auto parent = parent_.lock();
    auto albums = KNNetworkAlbumPicking::makeNetworkAlbum(
        std::static_pointer_cast<KNPublisherMultiPicsContainerView>(shared_from_this()));
    if (!albums) {
        return;
    }
    // With a navigation controller the list is pushed on its stack. A missing parent and a parent
    // without navigation both fall to the application's stack.
    if (const auto navigation = parent ? parent->navigationController() : nullptr) {
        navigation->pushViewController(albums, true);
    } else if (const auto delegate = KSAppDelegate::sharedInstance()) {
        // The publisher stands alone on the application's own stack: the list slides in over it.
        delegate->presentModelViewController(albums, KSModalViewStack::kSlideFromRight);
    }
}

// --- Metadata and rendered files

base::Dictionary KNPublisherMultiPicsContainerView::readPhotoInfoFromAsset(const base::Value& asset) {
    return ALAssetImage::metadata(asset);
}

base::Value KNPublisherMultiPicsContainerView::readPhotoInfoFromeSelectAssets(const base::Value& assets) {
    if (!assets.isArray()) {
        return {};
    }
    // The first photo with metadata speaks for the whole selection: if the first of three has none
    // and the second does, the second's is returned and the third is not read. If none has
    // metadata, the result is an empty value.
    for (const base::Value& asset : assets.asArray()) {
        base::Dictionary info = readPhotoInfoFromAsset(asset);
        if (!info.empty()) {
            return base::Value(std::move(info));
        }
    }
    return {};
}

void KNPublisherMultiPicsContainerView::writeExif(base::Dictionary& photoInfo) {
    const base::Value& exif = photoInfo.find("{Exif}");
    if (!exif.isDictionary()) {
        return;
    }
    // Works on a copy because exif refers into photoInfo, which is written two lines down.
    // Pictures without this block are left alone; none is created for them.
    base::Value updated = exif;
    updated.set("UserComment", "xml_user_comment");
    photoInfo.set("{Exif}", std::move(updated));
}

void KNPublisherMultiPicsContainerView::deleteDiskImageWithMediaInfo(const base::Value& mediaInfo) {
    deleteDiskImageWithRecordDic(mediaInfo.find(kKNImagePickerControllerFilterEffectDic));
}

void KNPublisherMultiPicsContainerView::deleteDiskImageWithRecordDic(const base::Value& records) {
    // Selections without edits have no record dictionary, so a call with a null value simply does
    // nothing.
    if (!records.isDictionary()) {
        return;
    }
    for (const auto& [key, value] : records.asDictionary()) {
        // Entries that are not edit records are skipped. The dictionary itself is not changed, so
        // its records still name the deleted files afterwards.
        if (KNFilterEffectRecord::isRecord(value)) {
            KNFilterEffectRecord::fromValue(value).deleteImageFromDisk();
        }
    }
}

std::string KNPublisherMultiPicsContainerView::formateDataLength(size_t length) {
    char text[32];
    // Divides by 1024 twice and keeps two decimals: 1572864 bytes become "1.50M".
    std::snprintf(text, sizeof text, "%.2fM", static_cast<double>(length) / 1024 / 1024);
    return text;
}

base::Value KNPublisherMultiPicsContainerView::pickedPhotos(const std::vector<base::Bytes>& photos) {
    base::Array assets;
    for (const auto& photo : photos) {
        // Wraps raw photo data as assets in their given order, under the key setMediaInfo reads.
        // No edit records are included, so the strip shows the plain thumbnails.
        assets.push_back(ALAssetImage::assetWithData(photo));
    }
    return base::Value(
        base::Dictionary{{std::string(kKNImagePickerControllerALAssets), base::Value(std::move(assets))}});
}
