/*
 * Turns a page address into a description of the commented item, and feeds that one dictionary to
 * the comment bar, the share button and the favourite button. It is filled during construction,
 * before the subclass constructors choose their buttons; viewDidLoad() then builds the buttons
 * from that choice and starts the load. The buttons stay disabled until stopLoading(), and
 * startLoading() disables them again on later loads. A tap copies part of the dictionary into a
 * new one for the publisher, so the stored options don't change.
 */
#include "KNClasses/Tessel/KNBaseCommentViewController.h"

#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Tessel/KNTesCallOut.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/HUD.h"

namespace {

// One row maps address names to option names. The owner's path name is ownerId in every row, so
// only its option key is listed.
struct KNCommentTarget {
    std::vector<int64_t> types;
    std::string_view ownerKey;
    std::string_view itemPathKey;
    std::string_view itemKey;
};

// Which path values name the owner and the item of each comment type.
const KNCommentTarget kKNCommentTargets[] = {
    {{0}, "uid", "albumId", "aid"},
    {{1, 11, 13}, "uid", "photoId", "pid"},
    {{2}, "user_id", "blogId", "id"},
    {{3, 12, 14}, "user_id", "shareId", "id"},
    {{4, 15}, "owner_id", "statusId", "status_id"},
    {{5}, "uid", "checkinid", "cid"},
    {{6}, "owner_id", "evaluationId", "id"},
    {{7}, "owner_id", "favoriteId", "want_to_id"},
    {{9}, "site_id", "blogId", "ugc_id"},
};

// Returns null for a type without a row, such as 8 or 10, so callers must test the result.
const KNCommentTarget* knCommentTargetFor(int64_t type) {
    for (const KNCommentTarget& target : kKNCommentTargets) {
        if (std::find(target.types.begin(), target.types.end(), type) != target.types.end()) {
            return &target;
        }
    }
    return nullptr;
}

// Gives text as it is and an integer as decimal digits, so that 9 and "9" compare alike. A value
// that is neither gives an empty string.
std::string knCommentText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

// Leaves the target alone when the key is absent, so a missing value doesn't overwrite one copied
// earlier. `as` stores the value under another name.
void knCommentCopy(base::Dictionary& to, const base::Dictionary& from, std::string_view key,
                   std::optional<std::string_view> as = std::nullopt) {
    if (const base::Value& value = from.find(key); !value.isNull()) {
        to.set(std::string(as.value_or(key)), value);
    }
}

template <class Page> void knCommentRegister() {
    // A comment page always has an address: it is made with initWithURLString: only.
    KNControllerClass screenClass;
    screenClass.name = std::string(Page::kClassName);
    screenClass.isInstance = [](const ui::ViewController& screen) { return dynamic_cast<const Page*>(&screen); };
    screenClass.initialisers.emplace("initWithURLString:", [](const base::Array& arguments) {
        const std::string url(arguments.empty() ? std::string_view() : arguments.front().asString().value_or(""));
        return KNBaseViewController::make<Page>(std::string_view(url));
    });
    KNControllerFactory::registerClass(std::move(screenClass));
    TesselURLAction::registerControllerClass(
        std::string(Page::kClassName),
        [](std::shared_ptr<TesselURLAction> action) { return KNBaseViewController::make<Page>(std::move(action)); });
}

} // namespace

KNBaseCommentViewController::KNBaseCommentViewController(std::string_view urlString) : KNTesViewController(urlString) {
    initParts();
}

KNBaseCommentViewController::KNBaseCommentViewController(std::shared_ptr<TesselURLAction> action)
    : KNTesViewController(std::move(action)) {
    initParts();
}

void KNBaseCommentViewController::registerClasses() {
    knCommentRegister<KNBaseCommentViewController>();
    knCommentRegister<KNStatusCommentViewController>();
    knCommentRegister<KNShareCommentViewController>();
    knCommentRegister<KNPublishCommentViewController>();
}

// Called from both constructors, so the options are ready when a subclass constructor body runs;
// KNPublishCommentViewController::config() relies on this.
void KNBaseCommentViewController::initParts() {
    miniPublisherOptions_.reserve(10);
    getOptionsFromUrl(miniPublisherOptions_);
}

void KNBaseCommentViewController::getOptionsFromUrl(base::Dictionary& options) const {
    const auto& action = urlAction();
    if (!action || !action->pathParseResult()) {
        return;
    }
    const base::Dictionary& path = *action->pathParseResult();
    const base::Dictionary query = action->query().value_or(base::Dictionary{});
    options.clear();
    knCommentCopy(options, query, "user_name");
    knCommentCopy(options, query, "no_whisper");
    // No comment type means no target: the options then hold at most user_name and no_whisper.
    if (path.find("comment_type").isNull()) {
        return;
    }
    // The presence of f_share in the query, whatever its value, overrides the type in the path. A
    // path type of 2 with f_share becomes "9", so the item is stored under ugc_id instead of id.
    const bool miniSite = !query.find("f_share").isNull();
    options.set("comment_type", miniSite ? base::Value("9") : path.find("comment_type"));
    knCommentCopy(options, path, "source_type");
    // Text that doesn't start with a number reads as 0, which has a row of its own in the table.
    const int64_t type = std::atoll(knCommentText(options.find("comment_type")).c_str());
    const KNCommentTarget* target = knCommentTargetFor(type);
    if (target) {
        knCommentCopy(options, path, "ownerId", target->ownerKey);
        knCommentCopy(options, path, target->itemPathKey, target->itemKey);
        if (type == 1 || type == 11 || type == 13) {
            knCommentCopy(options, query, "head_photo");
        } else if (type == 6) {
            knCommentCopy(options, query, "privacy");
        } else if (type == 9) {
            knCommentCopy(options, query, "f_share");
            options.set("comment_type", base::Value("9"));
            // Runs after the path values are copied, so a ugc_id in the query replaces the one
            // taken from blogId, while an absent one leaves it in place.
            for (const std::string_view key : {"source_owner_id", "feedType", "ugc_id"}) {
                knCommentCopy(options, query, key);
            }
        }
    }
    // Read back from the options, not from the path, so a type 9 page picks up the query's ugc_id
    // if there was one.
    const base::Value owner = target ? options.find(target->ownerKey) : base::Value();
    const base::Value item = target ? options.find(target->itemKey) : base::Value();
    const bool status = type == 4 || type == 15;
    // Repeats owner and item under shared names, with empty text for a missing one. Type 1 with
    // ownerId 7 and photoId 42 gives uid 7 and pid 42, then id 42; type 4 with the same numbers
    // adds forward_owner_id 7 and forward_doing_id 42.
    options.set(status ? "forward_owner_id" : "uid", owner.isNull() ? base::Value("") : owner);
    options.set(status ? "forward_doing_id" : "id", item.isNull() ? base::Value("") : item);
    if (path.find("firstSection").asString() == "collection") {
        options.set("type", base::Value("1"));
    }
}

// --- The view

void KNBaseCommentViewController::viewDidLoad() {
    KNTesViewController::viewDidLoad();
    // Starts 44 points down and stops 64 points short of the screen height: a height of 480 gives
    // 372, so the view ends at 416.
    webView()->setFrame(
        {0, 44, UIDeviceIdentifierAddition::screenWidth(), UIDeviceIdentifierAddition::mainScreenHeight() - 108});
    (void)getPluginInstance("com.tessel.tes");
    createCommentMiniPublisher();
    // Cleared first so that loading the view again doesn't add a second set. Share is added before
    // favourite, and reskinButtons() depends on that order.
    navBar()->cleanExtendButtons();
    const auto skin = KCResManager::sharedInstance();
    // The handlers hold the page weakly: the page keeps the bar and the bar keeps them, so a
    // strong pointer would form a cycle and the page would not be freed.
    const std::weak_ptr<KNBaseCommentViewController> weak =
        std::static_pointer_cast<KNBaseCommentViewController>(sharedFromThis());
    if (bShowBarItemShare_) {
        navBar()->addExtendButtonWithTarget(
            [weak](ui::Control&) {
                if (const auto page = weak.lock()) {
                    page->sharebtnClick();
                }
            },
            skin->imageForKey("navigationbar_btn_share"), skin->imageForKey("navigationbar_btn_share_hl"));
    }
    if (bShowBarItemCollect_) {
        navBar()->addExtendButtonWithTarget(
            [weak](ui::Control&) {
                if (const auto page = weak.lock()) {
                    page->favoritebtnClick();
                }
            },
            skin->imageForKey("navigationbar_btn_favorite"), skin->imageForKey("navigationbar_btn_favorite_hl"));
    }
    // Disabled before the load starts, so that a stopLoading() arriving early isn't undone.
    setButtonsEnabled(false);
    loadWithCacheThenServer();
}

void KNBaseCommentViewController::kelvorViewDidUnload() {
    navBar()->cleanExtendButtons();
    KNTesViewController::kelvorViewDidUnload();
}

void KNBaseCommentViewController::createCommentMiniPublisher() {
    const auto& plugins = pluginObjects();
    const auto it = plugins.find(KNTesCallOut::kClassName);
    if (const auto plugin = it == plugins.end() ? nullptr : std::dynamic_pointer_cast<KNTesCallOut>(it->second)) {
        plugin->createMiniPublisher(miniPublisherOptions_);
    }
}

void KNBaseCommentViewController::setButtonsEnabled(bool enabled) {
    for (const auto& button : navBar()->extendButtons()) {
        button->setEnabled(enabled);
    }
}

void KNBaseCommentViewController::startLoading() {
    KNTesViewController::startLoading();
    setButtonsEnabled(false);
}

void KNBaseCommentViewController::stopLoading() {
    KNTesViewController::stopLoading();
    setButtonsEnabled(true);
    const auto& plugins = pluginObjects();
    const auto it = plugins.find(KNTesCallOut::kClassName);
    const auto plugin = it == plugins.end() ? nullptr : std::dynamic_pointer_cast<KNTesCallOut>(it->second);
    if (plugin && plugin->miniPublisher()) {
        plugin->miniPublisher()->setMiniEnable(true);
    }
}

// Matches pictures to buttons by position, so count must not exceed the two names below, and share
// has to be the first button.
void KNBaseCommentViewController::reskinButtons(KCResManager& manager, size_t count) {
    const auto& buttons = navBar()->extendButtons();
    // Covers a skin change that comes before the buttons are made.
    if (buttons.size() < count) {
        return;
    }
    const std::string_view images[] = {"navigationbar_btn_share", "navigationbar_btn_favorite"};
    for (size_t i = 0; i < count; ++i) {
        buttons[i]->setImage(manager.imageForKey(images[i]), ui::ControlStateNormal);
        buttons[i]->setImage(manager.imageForKey(std::string(images[i]) + "_hl"), ui::ControlStateHighlighted);
    }
}

// --- Share and favourite

std::optional<std::string> KNBaseCommentViewController::ability() const {
    // Accepts text or a number; a missing query, a missing key and empty text all mean that
    // nothing is limited.
    const auto& action = urlAction();
    const std::string text = action && action->query() ? knCommentText(action->query()->find("ability")) : "";
    return text.empty() ? std::nullopt : std::optional(text);
}

void KNBaseCommentViewController::showSimpleHUD(const std::string& text) {
    if (!view()) {
        return;
    }
    const auto hud = ui::HUD::showHUDAddedTo(view(), true);
    hud->setMode(ui::HUD::Mode::Text);
    hud->setLabelText(text);
    hud->setMargin(10);
    hud->setYOffset(150);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, kHUDSeconds);
}

void KNBaseCommentViewController::addActionLogWithShareType(int64_t sourceType) {
    static constexpr std::pair<int64_t, std::string_view> kCodes[] = {{1, "10324"}, {2, "10322"},  {6, "10326"},
                                                                      {8, "10323"}, {10, "10325"}, {12, "10321"}};
    for (const auto& [type, code] : kCodes) {
        if (type == sourceType) {
            KNActionLogManager::sharedInstance()->addAnActionWithHtf(code);
        }
    }
}

// An ability text stops the share and is shown in front of the word for sharing. Otherwise the
// publisher's info is assembled from the options.
void KNBaseCommentViewController::sharebtnClick() {
    if (const auto limit = ability()) {
        showSimpleHUD(*limit + "分享");
        return;
    }
    // The script function belongs to the loaded page, so the button must not work before the load
    // ends. Without a web view the text is empty.
    const std::string forward =
        webView() ? webView()->stringByEvaluatingJavaScriptFromString("TES.getForwardComment()") : std::string();
    const base::Dictionary& options = miniPublisherOptions_;
    base::Dictionary info{{"publishertype", base::Value(int64_t{5})}};
    knCommentCopy(info, options, "comment_type");
    if (!options.find("f_share").isNull()) {
        knCommentCopy(info, options, "f_share");
        info.set("publishertype", base::Value(int64_t{14}));
        for (const std::string_view key : {"site_id", "ugc_id", "feedType"}) {
            knCommentCopy(info, options, key);
        }
    }
    const base::Value& source = options.find("source_type");
    // A missing source_type reads as 0, so the id, uid and shareId keys are taken; 12 takes the
    // forward_ keys that getOptionsFromUrl() sets for types 4 and 15.
    const int64_t sourceType = std::atoll(knCommentText(source).c_str());
    if (!source.isNull()) {
        info.set("source_type", source);
        addActionLogWithShareType(sourceType);
    }
    const std::initializer_list<std::string_view> ids =
        sourceType == 12 ? std::initializer_list<std::string_view>{"forward_doing_id", "forward_owner_id"}
                         : std::initializer_list<std::string_view>{"id", "uid", "shareId"};
    for (const std::string_view key : ids) {
        knCommentCopy(info, options, key);
    }
    info.set("type", base::Value(int64_t{0}));
    knCommentCopy(info, options, "url");
    knCommentCopy(info, options, "user_name");
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(std::move(info)));
    publisher->setPublishDefaultText(forward);
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->presentModelViewController(publisher, 1);
    }
}

void KNBaseCommentViewController::favoritebtnClick() {
    if (const auto limit = ability()) {
        showSimpleHUD(*limit + "收藏");
        return;
    }
    const base::Dictionary& options = miniPublisherOptions_;
    // Here the value counts, not just its presence as in sharebtnClick(): 1, as text or number,
    // sends ugc_id alone, while another f_share value goes on to the ordinary favourite.
    if (knCommentText(options.find("f_share")) == "1") {
        base::Dictionary info;
        knCommentCopy(info, options, "ugc_id");
        KNPublisherViewController::publishSiteFavorites(info);
        return;
    }
    base::Dictionary info{{"publishertype", base::Value(int64_t{6})}};
    for (const std::string_view key : {"id", "uid", "source_type"}) {
        knCommentCopy(info, options, key);
    }
    info.set("type", base::Value(int64_t{1}));
    knCommentCopy(info, options, "url");
    KNPublisherViewController::publishFavorites(info);
}

// --- The three pages

KNStatusCommentViewController::KNStatusCommentViewController(std::shared_ptr<TesselURLAction> action)
    : KNBaseCommentViewController(std::move(action)) {
    // The flags must be set before viewDidLoad() reads them, whichever constructor made the page.
    setShowBarItems(true, false);
}

KNStatusCommentViewController::KNStatusCommentViewController(std::string_view urlString)
    : KNBaseCommentViewController(urlString) {
    setShowBarItems(true, false);
}

void KNStatusCommentViewController::changeSkinAction(KCResManager& manager) {
    KNBaseCommentViewController::changeSkinAction(manager);
    // The count equals the buttons chosen in the constructors; with 2 the size check would skip
    // the reskin altogether.
    reskinButtons(manager, 1);
}

KNShareCommentViewController::KNShareCommentViewController(std::shared_ptr<TesselURLAction> action)
    : KNBaseCommentViewController(std::move(action)) {
    setShowBarItems(true, true);
}

KNShareCommentViewController::KNShareCommentViewController(std::string_view urlString)
    : KNBaseCommentViewController(urlString) {
    setShowBarItems(true, true);
}

void KNShareCommentViewController::changeSkinAction(KCResManager& manager) {
    KNBaseCommentViewController::changeSkinAction(manager);
    reskinButtons(manager, 2);
}

KNPublishCommentViewController::KNPublishCommentViewController(std::shared_ptr<TesselURLAction> action)
    : KNBaseCommentViewController(std::move(action)) {
    config();
}

KNPublishCommentViewController::KNPublishCommentViewController(std::string_view urlString)
    : KNBaseCommentViewController(urlString) {
    config();
}

void KNPublishCommentViewController::config() {
    // Any head_photo value hides both buttons, even "0". The option is copied only for types 1, 11
    // and 13, so a blog address with head_photo in its query keeps them.
    const bool headPhoto = !miniPublisherOptions().find("head_photo").isNull();
    setShowBarItems(!headPhoto, !headPhoto);
}

void KNPublishCommentViewController::changeSkinAction(KCResManager& manager) {
    KNBaseCommentViewController::changeSkinAction(manager);
    // A head photo page has no buttons, so the call returns early there.
    reskinButtons(manager, 2);
}
