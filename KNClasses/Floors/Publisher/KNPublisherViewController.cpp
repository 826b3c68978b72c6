/*
 * Turns a publish type and an information dictionary into a working screen: a table row picks the
 * editor and the bar's texts, and the dictionary supplies the prompt, photos and metadata. The
 * init calls and setters must run before loadView, which settles the type and builds the bar and
 * editor once. The appear methods then add mentions and choose where the focus goes, and the bar's
 * taps are passed to the editor. currentPrgam_ is the shared state: photoSteps adds to it, and a
 * tap on the right button hands the result to the editor. The two favourites functions use none of
 * this and post directly.
 */
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"

#include "KNClasses/Floors/Publisher/KNAddFriendsViewController.h"
#include "KNClasses/Floors/Publisher/KNCommentViewController.h"
#include "KNClasses/Floors/Publisher/KNLBSPlaceViewController.h"
#include "KNClasses/Floors/Publisher/KNPlaceEvaluationViewController.h"
#include "KNClasses/Floors/Publisher/KNPublishBlogViewController.h"
#include "KNClasses/Floors/Publisher/KNPublishGossipViewController.h"
#include "KNClasses/Floors/Publisher/KNPublishLinkViewController.h"
#include "KNClasses/Floors/Publisher/KNPublishMinsiteViewController.h"
#include "KNClasses/Floors/Publisher/KNPublishReportViewController.h"
#include "KNClasses/Floors/Publisher/KNPublishStateViewController.h"
#include "KNClasses/Floors/Publisher/KNPublisherMultiPicsContainerView.h"
#include "KNClasses/Floors/Publisher/KNRecommendViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCPublishPost.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/Regex.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/Screen.h"

#include <functional>
#include <map>

namespace {

using EditorPtr = std::shared_ptr<KNPublishBigCommentViewController>;

// The look and editor of one publish type. An empty right or back title keeps the bar's own image; a
// placeholder is set from publisherPrompt only when the type takes a prompt, else from its default (none
// when empty).
struct TypeLook {
    // The texts are views that own nothing, so a row may only hold string literals or other text
    // that lives as long as the table.
    std::string_view title;
    std::string_view rightTitle;
    std::string_view backTitle;
    // When true, the text in shareChain_ is handed to the editor, provided one was set.
    bool takesPreset;
    bool takesPrompt;
    std::string_view placeholder;
    std::function<EditorPtr(const base::Value& info)> make;
};

// For editors whose constructor takes the information dictionary. The result is returned as the
// common base type, so that one table can hold makers of different editors.
template <class Editor> std::function<EditorPtr(const base::Value&)> withInfo() {
    return [](const base::Value& info) -> EditorPtr { return KNBaseViewController::make<Editor>(info); };
}

// For editors built without arguments. The dictionary is dropped here, so an editor that still
// needs it must be given it afterwards, as buildEditor does for kPhoto.
template <class Editor> std::function<EditorPtr(const base::Value&)> plain() {
    return [](const base::Value&) -> EditorPtr { return KNBaseViewController::make<Editor>(); };
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid and callers may keep it.
const TypeLook& lookOf(int32_t type) {
    static const std::map<int32_t, TypeLook> looks{
        {KNPublisherViewController::kStatus,
         {"发布状态", "发布", "", true, true, "你正在干嘛？", plain<KNPublishStateViewController>()}},
        {KNPublisherViewController::kPhoto,
         {"上传照片", "上传", "", true, true, "添加描述", plain<KNPublishStateViewController>()}},
        {KNPublisherViewController::kCheckIn,
         {"报到", "发布", "", true, true, "你在这里干什么呢？", withInfo<KNPublishReportViewController>()}},
        {KNPublisherViewController::kPlaceReview,
         {"推荐给好友", "评价", "", true, true, "来过这里？评价一下吧", withInfo<KNPlaceEvaluationViewController>()}},
        // The comment editor sets the bar's texts itself, by the item it shares.
        {KNPublisherViewController::kShare, {"", "", "", true, true, "", withInfo<KNCommentViewController>()}},
        {KNPublisherViewController::kForward, {"", "", "", true, true, "", withInfo<KNCommentViewController>()}},
        {KNPublisherViewController::kFriendRequest,
         {"加好友附言", "发送", "取消", false, false, "", withInfo<KNAddFriendsViewController>()}},
        {KNPublisherViewController::kBlog,
         {"写日志", "发送", "取消", false, false, "", plain<KNPublishBlogViewController>()}},
        {KNPublisherViewController::kMessageBoard,
         {"留言", "发送", "取消", false, false, "", withInfo<KNPublishGossipViewController>()}},
        {KNPublisherViewController::kWantToGo,
         {"想去", "发送", "取消", true, true, "觉得这里不错？约上好友一起去吧", withInfo<KNLBSPlaceViewController>()}},
        {KNPublisherViewController::kPlaceRecommend,
         {"评价", "发送", "取消", true, true, "这里有哪些不容错过?", withInfo<KNRecommendViewController>()}},
        {KNPublisherViewController::kLink,
         {"分享链接", "发送", "取消", true, true, "你的分享理由...", withInfo<KNPublishLinkViewController>()}},
        {KNPublisherViewController::kMiniSite,
         {"分享%@", "发送", "取消", true, true, "", withInfo<KNPublishMinsiteViewController>()}},
    };
    // Every other type, those without an editor of their own included, writes a status.
    static const TypeLook other{"发布状态", "", "", false, false, "", plain<KNPublishStateViewController>()};
    const auto it = looks.find(type);
    return it == looks.end() ? other : it->second;
}

// The kind word of a mini-site item.
std::string_view miniSiteKind(const base::Dictionary& info) {
    // An item that names no feed type counts as the mini-site itself and gets the same word as an
    // unknown number.
    if (!info.contains("feedType")) {
        return "小站";
    }
    // The fallback -1 matches no case and so ends at the default word; a fallback of 0 would call
    // the item a 日志. A feedType of 1 gives 相册, and buildEditor makes the title 分享相册 from it.
    switch (NSDictionaryKNAdditions::intForKey(base::Value(info), "feedType", -1)) {
    case 0:
        return "日志";
    case 1:
        return "相册";
    case 2:
        return "视频";
    case 3:
        return "链接";
    case 4:
        return "状态";
    default:
        return "小站";
    }
}

} // namespace

KNPublisherViewController::KNPublisherViewController() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    // Written only while nothing is stored, so location starts switched on but a member who has
    // turned it off keeps that choice.
    if (defaults.objectForKey(KNPublisherBottomBar::kPublishLocationStateKey).isNull()) {
        defaults.setBool(true, KNPublisherBottomBar::kPublishLocationStateKey);
    }
    // The flag is cleared in the two bar taps, not in the destructor: a publisher destroyed late
    // would otherwise clear it for a newer one already open.
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->setIsPublishShow(true);
    }
}

KNPublisherViewController::~KNPublisherViewController() = default;

void KNPublisherViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNPublisherViewController>(std::string(kClassName)));
}

// Replaces the whole dictionary rather than merging into it. Anything but a dictionary leaves it
// empty, and later lookups then behave as for missing keys.
void KNPublisherViewController::initWithInfo(const base::Value& info) {
    currentPrgam_ = info.isDictionary() ? info.asDictionary() : base::Dictionary();
}

void KNPublisherViewController::initWithParams(const base::Value& params) {
    const auto route = KCPublishRequest::fromValue(params);
    // Tests whether the type can be read as a number, not whether it is nonzero, so a type of 0 is
    // taken too. Without one, publishType_ keeps its default or what setPublishType gave it.
    if (params.find(KCPublishRequest::kTypeKey).asInt64()) {
        publishType_ = route.publishType;
    }
    initWithInfo(params.isDictionary() ? base::Value(route.info) : base::Value());
}

base::Value KNPublisherViewController::getValueBykey(std::string_view key, bool remove) {
    // Copied out before the erase, so the caller still gets the value when the entry is removed.
    base::Value value = currentPrgam_.find(key);
    if (remove) {
        currentPrgam_.erase(key);
    }
    return value;
}

// A missing key reads as an empty string, so callers test for emptiness and treat an empty entry
// as absent.
std::string KNPublisherViewController::stringValue(std::string_view key) const {
    return NSDictionaryKNAdditions::stringForKey(base::Value(currentPrgam_), key, "");
}

void KNPublisherViewController::removeForDissmissModelView() {
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->dismissModelViewController(kSlideAnimation);
    }
}

void KNPublisherViewController::buildEditor() {
    const TypeLook& look = lookOf(publishType_);
    const base::Value info(currentPrgam_);
    // The editor comes first because the later steps set its placeholder, bottom bar and photo.
    // The bar must exist already, which loadView sees to.
    editor_ = look.make(info);
    // The photo type's maker ignores the info, so the dictionary is handed over here. It has to
    // happen before photoSteps, which writes into the editor's own dictionary.
    if (publishType_ == kPhoto) {
        editor_->setCurrentPrgam(currentPrgam_);
    }

    // Only the mini-site title has a slot to fill; other titles are used as they stand. A
    // publisherTitle in the dictionary replaces either one later, in loadView.
    accessoryBar_->setTitle(publishType_ == kMiniSite
                                ? base::text::replaceAll(look.title, "%@", miniSiteKind(currentPrgam_))
                                : std::string(look.title));
    if (!look.rightTitle.empty()) {
        accessoryBar_->rightButton()->setTitle(std::string(look.rightTitle), ui::ControlStateNormal);
    }
    if (!look.backTitle.empty()) {
        accessoryBar_->backButton()->setTitle(std::string(look.backTitle), ui::ControlStateNormal);
    }
    // setPublishDefaultText and setShareChain fill the same field, so the later call wins. Types
    // that take no preset ignore it.
    if (look.takesPreset && shareChain_) {
        editor_->setShareLink(*shareChain_);
    }
    // The caller's prompt goes before the type's own placeholder. With neither, the editor's text
    // is left alone: a kLink publisher without a prompt shows 你的分享理由..., while a kBlog one is not
    // touched even if a prompt was given.
    const std::string prompt = stringValue("publisherPrompt");
    if (!prompt.empty() && look.takesPrompt) {
        editor_->defaultInfo()->setText(prompt);
    } else if (!look.placeholder.empty()) {
        editor_->defaultInfo()->setText(std::string(look.placeholder));
    }
    if (publishType_ == kShare && checkInfo_) {
        editor_->bottombar()->setCheckInfo(*checkInfo_);
    }
    if (publishType_ == kWantToGo) {
        editor_->bottombar()->setPhotoButtonEnable(false);
    }
    if (publishType_ == kPhoto) {
        photoSteps();
    }
}

void KNPublisherViewController::photoSteps() {
    // A photo taken or picked alone comes as its encoded bytes.
    if (const auto& bytes = currentPrgam_.find("publisherimage").asBytes(); !bytes.empty()) {
        // Bytes that do not decode are passed over, and the publisher opens without that photo.
        if (auto image = gfx::ImageDecoder::decode(bytes)) {
            editor_->setSelectPhoto(image);
        }
    }
    // The incoming id also serves as the album key aid. The editor received its dictionary
    // earlier, in buildEditor, so the key is set there as well as in this screen's.
    if (currentPrgam_.contains("id")) {
        currentPrgam_.set("aid", currentPrgam_.find("id"));
        if (auto editor = std::dynamic_pointer_cast<KNPublishStateViewController>(editor_)) {
            editor->currentPrgam().set("aid", currentPrgam_.find("id"));
        }
    }
    const base::Value info(currentPrgam_);
    // Only an explicit -1 turns off mentioning friends; a missing key or another value leaves the
    // button as it was.
    if (currentPrgam_.contains("visible") && NSDictionaryKNAdditions::intForKey(info, "visible", 0) == -1) {
        editor_->bottombar()->setCanAtFriend(false);
    }
    const base::Value& media = currentPrgam_.find("KNPublisherViewControllerInfoMediaProperty");
    if (!media.isNull()) {
        editor_->setMediaInfo(media);
    }
    // The picked photos' metadata, the first that has any: its place is offered for the post.
    const base::Value extra =
        KNPublisherMultiPicsContainerView::readPhotoInfoFromeSelectAssets(media.find(kKNImagePickerControllerALAssets));
    // Metadata read from the picked photos overwrites entries of the same name. It goes into this
    // screen's dictionary only and reaches the editor with the info passed on a right-button tap.
    if (extra.isDictionary()) {
        for (const auto& [key, value] : extra.asDictionary()) {
            currentPrgam_.set(key, value);
        }
    }
    // EXIF or TIFF data must be present for metadata to be attached, and GPS data then goes along.
    // With GPS data alone the post gets empty metadata, though the place is still worked out
    // below.
    if (currentPrgam_.contains(gfx::prop::kExifDictionary) || currentPrgam_.contains(gfx::prop::kTIFFDictionary)) {
        base::Dictionary exif;
        for (std::string_view key :
             {gfx::prop::kExifDictionary, gfx::prop::kTIFFDictionary, gfx::prop::kGPSDictionary}) {
            if (currentPrgam_.contains(key)) {
                exif.set(std::string(key), currentPrgam_.find(key));
            }
        }
        editor_->publishPost()->setImageExifInfo(std::move(exif));
    } else {
        editor_->publishPost()->setImageExifInfo({});
    }
    // Looked up after the merge, so that GPS data from the picked photos counts as well as data
    // handed in with the dictionary.
    const base::Value& gps = currentPrgam_.find(gfx::prop::kGPSDictionary);
    if (gps.isDictionary() && gps.size() > 0) {
        // Data that yields no place leaves both the editor and the post without a photo location.
        if (const auto place = KNPublishBigCommentViewController::photoLocationFromGPS(gps, true)) {
            editor_->setPhotoLocation(&*place);
            editor_->publishPost()->setIsPhotoLocation(true);
        }
    }
}

void KNPublisherViewController::loadView() {
    KNBaseViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    const gfx::Rect editorFrame(0, KNPublisherAccessoryBar::kBarHeight, screen.width,
                                screen.height - 20 - KNPublisherAccessoryBar::kBarHeight);
    // When the view is loaded again, the existing bar and editor are put back into the new view.
    // Building them anew would lose what the member has written.
    if (editor_) {
        view()->addSubview(accessoryBar_);
        editor_->view()->setFrame(editorFrame);
        view()->addSubview(editor_->view());
        return;
    }
    accessoryBar_ = KNPublisherAccessoryBar::create(gfx::Rect(0, 0, screen.width, KNPublisherAccessoryBar::kBarHeight));
    // A nonzero type in the dictionary wins over the one set by initWithParams or setPublishType.
    // It must be read before buildEditor, which picks the table row by it.
    const int32_t typeFromInfo = NSDictionaryKNAdditions::intForKey(base::Value(currentPrgam_), "publishertype", 0);
    if (typeFromInfo != 0) {
        publishType_ = typeFromInfo;
    }
    buildEditor();
    // Has to follow buildEditor, which sets the type's own title; in the other order the caller's
    // title would be overwritten.
    if (const std::string title = stringValue("publisherTitle"); !title.empty()) {
        accessoryBar_->setTitle(title);
    }
    // Needs a shared owner, so this wiring cannot be done in the constructor. The cast gives the
    // bar and the editor the same object under the interfaces they expect.
    auto self = std::dynamic_pointer_cast<KNPublisherViewController>(shared_from_this());
    accessoryBar_->setPublisherBarDelegate(std::static_pointer_cast<KNPublisherAccessoryBarDelegate>(self));
    view()->addSubview(accessoryBar_);
    editor_->setParentControl(self);
    editor_->setRequestDelegate(requestDelegate_);
    editor_->view()->setFrame(editorFrame);
    view()->addSubview(editor_->view());
}

void KNPublisherViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    // The editor is a plain member rather than a child known to the base class here, so its appear
    // and disappear calls are passed on by hand. loadView must have run before this.
    editor_->viewWillAppear(animated);
    addChatBotMention();
    addWatermarkMentions();
}

void KNPublisherViewController::addWatermarkMentions() {
    // mediaInfo is read from the editor, so the items count whether they came with the dictionary
    // or from photos picked since.
    const base::Value& items = editor_->mediaInfo().find("adWatermarkItems");
    if (!items.isArray() || items.size() == 0) {
        return;
    }
    for (const base::Value& item : items.asArray()) {
        const std::string mention = "@" + NSDictionaryKNAdditions::stringForKey(item, "pageName", "") + "(" +
                                    NSDictionaryKNAdditions::stringForKey(item, "pageId", "") + ")";
        // Read again for each item, so a page listed twice is found in the text the second time
        // and not repeated. For pageName Cafe and pageId 12 the text "hi" becomes "hi @Cafe(12)".
        const std::string text = editor_->contentView()->text();
        if (text.find(mention) == std::string::npos) {
            editor_->contentView()->setText(text + " " + mention);
        }
    }
    // The placeholder is a separate label, and setting the text from code is followed by this line
    // so that the two do not overlap.
    editor_->defaultInfo()->setHidden(!editor_->contentView()->text().empty());
}

void KNPublisherViewController::addChatBotMention() {
    const base::Value& media = editor_->mediaInfo();
    const bool used = media.find("KNImagePickerControllerIsUsedChickenWaterMark").asBool().value_or(false);
    const std::string words(media.find("KNImagePickerControllerChickenShortWords").asString().value_or(""));
    const std::string text = editor_->contentView()->text();
    // Without topic words the bare mention is enough to stop; with them it must be followed by a
    // topic between # signs. A text holding just the bare mention therefore goes on, to have its
    // topic added.
    const base::Regex pattern(words.empty() ? R"(@viz\(601621937\))" : R"(@viz\(601621937\)#+.*#+)");
    if (pattern.findFirst(text)) {
        return;
    }
    std::string updated = text + std::string(kChatBotMention);
    bool added = false;
    if (!words.empty()) {
        std::string current = text;
        // Takes out the last bare mention before the full one is appended, so the page is not
        // named twice. With the words "abc", both "hi" and "hi" plus the bare mention end as "hi",
        // the mention and "#abc#".
        if (const size_t last = current.rfind(kChatBotMention); last != std::string::npos) {
            current.erase(last, kChatBotMention.size());
        }
        updated = current + std::string(kChatBotMention) + "#" + words + "#";
        added = true;
    }
    // Text is written only for photos marked as using the watermark, and not again once the flag
    // is set. A member who deletes the topic therefore does not find it back on the next
    // appearance.
    if (used && !isAddedChickenWords_) {
        editor_->contentView()->setText(updated);
    }
    if (added) {
        isAddedChickenWords_ = true;
    }
    editor_->defaultInfo()->setHidden(!editor_->contentView()->text().empty());
}

void KNPublisherViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    if (!editor_) {
        return;
    }
    editor_->viewDidAppear(animated);
    // A blog starts at its title, so the keyboard goes to that field and the photo and text cases
    // below are skipped.
    if (const auto blog = std::dynamic_pointer_cast<KNPublishBlogViewController>(editor_)) {
        blog->blogTitleField()->becomeFirstResponder();
        return;
    }
    if (editor_->bottombar()->photoButton()->isSelected() || publishType_ == kPhoto) {
        // A photo publish opens on its photo strip, the photos handed in already on it.
        editor_->bottombar()->setPhotoButtonFocus(false);
        editor_->bottombar()->btnChange(KNPublisherBottomBar::kPhoto);
        editor_->bottombar()->setHasForceEnableLocationButton(true);
        editor_->contentView()->resignFirstResponder();
    } else {
        editor_->contentView()->becomeFirstResponder();
    }
}

void KNPublisherViewController::viewWillDisappear(bool animated) {
    if (editor_) {
        // The keyboard is dismissed while the editor is still on screen, before the editor and
        // then the base class are told.
        editor_->contentView()->resignFirstResponder();
        editor_->viewWillDisappear(animated);
    }
    KNBaseViewController::viewWillDisappear(animated);
}

void KNPublisherViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) {
    // Reset first: the editor may close the publisher, and a new one may open from its last notice.
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->setIsPublishShow(false);
    }
    if (editor_) {
        // Recording or playback is stopped before the editor reacts, because the editor may close
        // the screen in this call.
        editor_->bottombar()->cancleAudio();
        editor_->publisherAccessoryBarLeftButtonClick(bar);
    }
}

void KNPublisherViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar,
                                                                      const base::Value* params) {
    (void)params;
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->setIsPublishShow(false);
    }
    if (editor_) {
        editor_->bottombar()->cancleAudio();
        // The editor receives this screen's dictionary, not the bar's params, so what photoSteps
        // merged in and getValueBykey removed is reflected in what it sends.
        const base::Value info(currentPrgam_);
        editor_->publisherAccessoryBarRightButtonClick(bar, &info);
    }
}

void KNPublisherViewController::publishFavorites(const base::Dictionary& info) {
    // Starts from the caller's fields, so keys not handled below are sent unchanged; only comment
    // is forced to be empty.
    base::Dictionary fields = info;
    fields.set("comment", base::Value(""));
    auto post = std::make_shared<KCPublishPost>();
    const base::Value source(info);
    if (info.contains("collection_type")) {
        post->postState()->setTitle("收藏" + NSDictionaryKNAdditions::stringForKey(source, "collection_type", "") +
                                    " ");
    } else {
        post->postState()->setTitle("收藏");
    }
    if (info.contains("res_url")) {
        post->postState()->setImageURL(NSDictionaryKNAdditions::stringForKey(source, "res_url", ""));
    }
    if (info.contains("share_id")) {
        const std::string shareId = NSDictionaryKNAdditions::stringForKey(source, "share_id", "");
        // A share_id of "0" does not become the id, so an id already in the fields stays. Owner
        // and misc are still copied.
        if (shareId != "0") {
            fields.set("id", info.find("share_id"));
        }
        fields.set("uid", info.find("owner_id"));
        fields.set("misc", info.find("misc"));
    }
    const std::string url = NSDictionaryKNAdditions::stringForKey(source, "url", "");
    if (!url.empty()) {
        // Decoding first avoids escaping twice: "a%20b" encoded directly would become "a%2520b".
        // If either step fails, the url copied from info is sent as it came.
        if (const auto decoded = NSStringEx::urlDecode(url)) {
            if (const auto encoded = NSStringEx::urlEncode(*decoded)) {
                fields.set("url", base::Value(*encoded));
            }
        }
    }
    post->publishPostWith(nullptr, fields, "share/publish");
}

void KNPublisherViewController::publishSiteFavorites(const base::Dictionary& info) {
    // Unlike publishFavorites, this sends only the empty comment and the ugc_id when there is one;
    // other entries of info are dropped.
    base::Dictionary fields{{"comment", base::Value("")}};
    if (info.contains("ugc_id")) {
        fields.set("ugc_id", info.find("ugc_id"));
    }
    auto post = std::make_shared<KCPublishPost>();
    post->postState()->setTitle("收藏");
    post->publishPostWith(nullptr, fields, "site/entryCollection");
}
