/*
 * Hosts an editor below an accessory bar and hands the bar's two buttons on to it. The dictionary
 * taken by initWithInfo stays in currentPrgam_ and steers loadView: it picks the publish type, the
 * titles, the prompt and the photo details, so it has to be set before the view loads. The same
 * dictionary goes to the editor again at sending. Appearance calls are forwarded to the editor,
 * and the app delegate's publish flag is raised on construction and dropped when either button is
 * pressed. The two favourites methods work apart from all this, each building and sending a post
 * of its own.
 */
#include "KNClasses/Publishing/Publisher/KNPublisherViewController.h"

#include "KNClasses/Publishing/Publisher/KNPublishStateViewController.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCPublishPost.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/Screen.h"

namespace {

// The texts of one publish type; an empty right title keeps the bar's own send image.
struct TypeLook {
    std::string_view title;
    std::string_view rightTitle;
    // When false, the caller's prompt and share link are not given to the editor.
    bool takesPreset;
    // Shown when no prompt applies; if this is empty too, the editor's default text is left alone.
    std::string_view placeholder;
};

constexpr TypeLook kStatusLook{"发布状态", "发布", true, "你正在干嘛？"};
constexpr TypeLook kPhotoLook{"上传照片", "上传", true, "添加描述"};
// Any type without an editor of its own.
constexpr TypeLook kOtherLook{"发布状态", "", false, ""};

} // namespace

KNPublisherViewController::KNPublisherViewController() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    // Written only when nothing is stored, so a stored "off" survives. It has to precede the
    // making of the editor, whose constructor reads the same key; that holds because the editor is
    // built no earlier than loadView.
    if (defaults.objectForKey(KNPublisherBottomBar::kPublishLocationStateKey).isNull()) {
        defaults.setBool(true, KNPublisherBottomBar::kPublishLocationStateKey);
    }
    if (const auto delegate = KSAppDelegate::shared()) {
        delegate->setIsPublishShow(true);
    }
}

KNPublisherViewController::~KNPublisherViewController() = default;

void KNPublisherViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNPublisherViewController>(std::string(kClassName)));
}

void KNPublisherViewController::initWithInfo(const base::Value& info) {
    // Anything but a dictionary leaves an empty one, and the later lookups then fall back to their
    // defaults.
    currentPrgam_ = info.isDictionary() ? info.asDictionary() : base::Dictionary();
}

base::Value KNPublisherViewController::getValueBykey(std::string_view key, bool remove) {
    // Copied out before the erase, so the result outlives the entry.
    base::Value value = currentPrgam_.find(key);
    if (remove) {
        currentPrgam_.erase(key);
    }
    return value;
}

std::string KNPublisherViewController::stringValue(std::string_view key) const {
    return NSDictionaryKNAdditions::stringForKey(base::Value(currentPrgam_), key, "");
}

void KNPublisherViewController::removeForDissmissModelView() {
    if (const auto delegate = KSAppDelegate::shared()) {
        delegate->dismissModelViewController(kSlideAnimation);
    }
}

void KNPublisherViewController::buildEditor() {
    // Types other than kStatus and kPhoto share the last look, but the editor class is the same
    // for all of them.
    const TypeLook& look = publishType_ == kStatus ? kStatusLook : publishType_ == kPhoto ? kPhotoLook : kOtherLook;
    auto editor = KNBaseViewController::make<KNPublishStateViewController>();
    // The editor receives its own copy. A later change to currentPrgam_ here does not reach it,
    // which is why photoSteps writes "aid" in both places.
    if (publishType_ == kPhoto) {
        editor->setCurrentPrgam(currentPrgam_);
    }
    editor_ = editor;

    accessoryBar_->setTitle(std::string(look.title));
    if (!look.rightTitle.empty()) {
        accessoryBar_->rightButton()->setTitle(std::string(look.rightTitle), ui::ControlStateNormal);
    }
    if (look.takesPreset && shareChain_) {
        editor_->setShareLink(*shareChain_);
    }
    // The caller's prompt goes before the type's placeholder, but only for types that take
    // presets.
    const std::string prompt = stringValue("publisherPrompt");
    if (!prompt.empty() && look.takesPreset) {
        editor_->defaultInfo()->setText(prompt);
    } else if (!look.placeholder.empty()) {
        editor_->defaultInfo()->setText(std::string(look.placeholder));
    }
    // Comes last because photoSteps writes into editor_, its bar and its post.
    if (publishType_ == kPhoto) {
        photoSteps();
    }
}

void KNPublisherViewController::photoSteps() {
    if (currentPrgam_.contains("id")) {
        currentPrgam_.set("aid", currentPrgam_.find("id"));
        if (auto editor = std::dynamic_pointer_cast<KNPublishStateViewController>(editor_)) {
            editor->currentPrgam().set("aid", currentPrgam_.find("id"));
        }
    }
    const base::Value info(currentPrgam_);
    // Only a value of exactly -1 switches this off; a missing key or another number leaves the bar
    // as it was.
    if (currentPrgam_.contains("visible") && NSDictionaryKNAdditions::intForKey(info, "visible", 0) == -1) {
        editor_->bottombar()->setCanAtFriend(false);
    }
    if (currentPrgam_.contains("KNPublisherViewControllerInfoMediaProperty")) {
        editor_->setMediaInfo(currentPrgam_.find("KNPublisherViewControllerInfoMediaProperty"));
    }
    // GPS data alone does not count here: with only that key the post gets empty Exif information.
    // Once Exif or TIFF data is present, the GPS part is sent along with it.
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
    // Separate from the step above, so a picture with nothing but GPS data can still set the
    // location. When the conversion gives no place, neither the location nor the flag is touched.
    const base::Value& gps = currentPrgam_.find(gfx::prop::kGPSDictionary);
    if (gps.isDictionary() && gps.size() > 0) {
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
    // An existing editor means the view is being loaded again. The bar and editor are put into the
    // new view as they are, so their contents and settings are kept and buildEditor does not run
    // twice.
    if (editor_) {
        view()->addSubview(accessoryBar_);
        editor_->view()->setFrame(editorFrame);
        view()->addSubview(editor_->view());
        return;
    }
    accessoryBar_ = KNPublisherAccessoryBar::create(gfx::Rect(0, 0, screen.width, KNPublisherAccessoryBar::kBarHeight));
    const int32_t typeFromInfo = NSDictionaryKNAdditions::intForKey(base::Value(currentPrgam_), "publishertype", 0);
    // 0 stands for "not given" and keeps the type already held in publishType_.
    if (typeFromInfo != 0) {
        publishType_ = typeFromInfo;
    }
    buildEditor();
    // Has to follow buildEditor, which sets the type's own title; set earlier, the caller's title
    // would be overwritten.
    if (const std::string title = stringValue("publisherTitle"); !title.empty()) {
        accessoryBar_->setTitle(title);
    }
    // shared_from_this needs a controller already owned by a shared_ptr, so this cannot run from
    // the constructor.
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
    editor_->viewWillAppear(animated);
}

void KNPublisherViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    if (!editor_) {
        return;
    }
    editor_->viewDidAppear(animated);
    // For photos the text field gives up the focus, so the keyboard does not cover the picture on
    // opening; other types start ready for typing.
    if (editor_->bottombar()->photoButton()->isSelected() || publishType_ == kPhoto) {
        editor_->bottombar()->setPhotoButtonFocus(false);
        editor_->bottombar()->setHasForceEnableLocationButton(true);
        editor_->contentView()->resignFirstResponder();
    } else {
        editor_->contentView()->becomeFirstResponder();
    }
}

void KNPublisherViewController::viewWillDisappear(bool animated) {
    // The reverse of viewWillAppear: the editor goes first and the base class last.
    if (editor_) {
        editor_->contentView()->resignFirstResponder();
        editor_->viewWillDisappear(animated);
    }
    KNBaseViewController::viewWillDisappear(animated);
}

void KNPublisherViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) {
    // Reset first: the editor may close the publisher, and a new one may open from its last notice.
    if (const auto delegate = KSAppDelegate::shared()) {
        delegate->setIsPublishShow(false);
    }
    if (editor_) {
        // Done before the click is passed on, since the click may close the publisher.
        editor_->bottombar()->cancleAudio();
        editor_->publisherAccessoryBarLeftButtonClick(bar);
    }
}

void KNPublisherViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar,
                                                                      const base::Value* params) {
    (void)params;
    if (const auto delegate = KSAppDelegate::shared()) {
        delegate->setIsPublishShow(false);
    }
    if (editor_) {
        editor_->bottombar()->cancleAudio();
        // This dictionary, not the bar's own params, is what the editor searches for
        // publisherDefaultText and publisherHiddenText. The pointer refers to a local, so it is
        // good only during the call.
        const base::Value info(currentPrgam_);
        editor_->publisherAccessoryBarRightButtonClick(bar, &info);
    }
}

void KNPublisherViewController::publishFavorites(const base::Dictionary& info) {
    // Starts from everything in info; the steps below add to the copy or replace entries in it.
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
        // A share_id of "0" leaves any "id" from info in place, while uid and misc are set either
        // way.
        if (shareId != "0") {
            fields.set("id", info.find("share_id"));
        }
        fields.set("uid", info.find("owner_id"));
        fields.set("misc", info.find("misc"));
    }
    const std::string url = NSDictionaryKNAdditions::stringForKey(source, "url", "");
    if (!url.empty()) {
        // Decoding first keeps an address that is already encoded from being encoded twice: %20
        // would otherwise go out as %2520. If either step fails, the url copied from info is sent
        // unchanged.
        if (const auto decoded = NSStringEx::urlDecode(url)) {
            if (const auto encoded = NSStringEx::urlEncode(*decoded)) {
                fields.set("url", base::Value(*encoded));
            }
        }
    }
    post->publishPostWith(nullptr, fields, "share/publish");
}

void KNPublisherViewController::publishSiteFavorites(const base::Dictionary& info) {
    // Unlike publishFavorites, this does not copy info: only ugc_id is carried over, and other
    // entries are not sent.
    base::Dictionary fields{{"comment", base::Value("")}};
    if (info.contains("ugc_id")) {
        fields.set("ugc_id", info.find("ugc_id"));
    }
    auto post = std::make_shared<KCPublishPost>();
    post->postState()->setTitle("收藏");
    post->publishPostWith(nullptr, fields, "site/entryCollection");
}
