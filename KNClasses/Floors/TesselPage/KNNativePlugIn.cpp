/*
 * Carries out a page's publishing commands on a native screen, opening either the full-screen
 * publisher or a comment bar over the screen's table. A command's options are stored in
 * arguments_, from which the full-screen publisher is built. The comment bar comes with a cover
 * that holds the top and bottom of the item being commented on, and the scroll methods use that
 * bottom to keep the item visible above bar and keyboard. While the bar is in use the pan type and
 * the comment state are changed; pullDownFinished puts them back.
 */
#include "KNClasses/Floors/TesselPage/KNNativePlugIn.h"

#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNTesPageKinds.h"
#include "KNClasses/Floors/TesselPage/KNTesPublishing.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "platform/ui/Keyboard.h"

#include <algorithm>

namespace {

// One of the three keys is enough to make the comment a reply.
bool knNativeHasReplyTarget(const base::Dictionary& options) {
    return !options.find("rid").isNull() || !options.find("re_id").isNull() || !options.find("reUserId").isNull();
}

} // namespace

KNNativePlugIn::KNNativePlugIn(const std::shared_ptr<ui::ViewController>& controller,
                               std::optional<base::Value> settings)
    : settings_(std::move(settings)), controller_(controller) {
    arguments_.reserve(20);
    if (const auto navigation =
            controller ? std::dynamic_pointer_cast<KNNavigationController>(controller->navigationController())
                       : nullptr) {
        // Read once, at construction, and set again by pullDownFinished. Without a
        // KNNavigationController at this moment it stays 0, and 0 is what gets set later.
        usedPanType_ = navigation->panGestureType();
    }
}

std::shared_ptr<ui::TableView> KNNativePlugIn::table() const {
    const auto host = controller_.lock();
    // A host that names its own table wins over the table controller's list. A host that is gone
    // fails both casts and gives nullptr, which callers must check.
    if (const auto* other = dynamic_cast<const KNTesCommentBarHost*>(host.get())) {
        return other->commentBarTable();
    }
    const auto* list = dynamic_cast<const KNNavigationTableViewController*>(host.get());
    return list ? list->tableView() : nullptr;
}

void KNNativePlugIn::setPanType(int32_t type) const {
    const auto host = controller_.lock();
    if (const auto navigation =
            host ? std::dynamic_pointer_cast<KNNavigationController>(host->navigationController()) : nullptr) {
        navigation->setPanGestureType(type);
    }
}

bool KNNativePlugIn::isKindOfBottomMiniPublisherController() const {
    const auto host = controller_.lock();
    return host && KNControllerFactory::isKindOfClass(host.get(), kDockedHostClass);
}

// The height left for the table above bar and keyboard. With a screen of 568, a bar showing 44, a
// keyboard of 216 and no vertical offset: 504 - 44 - 216 + 4 = 248. At input type 1 the keyboard
// is left out of the sum even if it is visible.
double KNNativePlugIn::currentScreenHeight() const {
    const bool voice = miniPublisher_ && miniPublisher_->currentInputType() == 1;
    const double keyboard =
        !voice && ui::Keyboard::sharedInstance().isVisible() ? ui::Keyboard::sharedInstance().frame().height() : 0;
    return (UIDeviceIdentifierAddition::mainScreenHeight() - 64) -
           (miniPublisher_ ? miniPublisher_->visibleHeight() : 0) - verticalOffsetToMain_ - keyboard + 4;
}

// --- Commands

void KNNativePlugIn::publicCommand(const base::Array& arguments, const base::Dictionary& options) {
    sequence_.check();
    if (!KNTesPublishing::signedIn()) {
        return;
    }
    // Must be stored before createBigPublisher runs, which reads the options from here and takes
    // no parameter.
    arguments_.set("public.options", base::Value(options));
    if (!arguments.empty()) {
        arguments_.set("tes.public", arguments.front());
    }
    // A missing type counts as 0 and so leads to the full-screen publisher; only 9 opens the
    // comment bar.
    const int64_t type = options.find("publishertype").asInt64().value_or(0);
    if (type == 9) {
        createMiniPublisher(options);
        return;
    }
    KNTesPublishing::countPublisherType(type);
    (void)createBigPublisher();
    if (const auto splash = std::dynamic_pointer_cast<KNTesSplashPage>(controller_.lock())) {
        // The logged action is the splash id plus 5, so id 3 is logged as "8".
        KNActionLogManager::sharedInstance()->addAnActionWithHtf(std::to_string(splash->splashId() + 5));
    }
}

void KNNativePlugIn::collectNewsFeed(const base::Array&, const base::Dictionary& options) {
    sequence_.check();
    KNTesPublishing::collect(options);
}

std::shared_ptr<KNPublisherViewController> KNNativePlugIn::createBigPublisher() {
    sequence_.check();
    if (!controller_.lock()) {
        return nullptr;
    }
    const base::Value& options = arguments_.find("public.options");
    std::optional<std::string> text;
    // The default of -1 differs from publicCommand's 0 on purpose of the test: content is passed
    // as text only when the type is given as 0, not when it is missing.
    if (options["publishertype"].asInt64().value_or(-1) == 0 && !options["content"].isNull()) {
        text = std::string(options["content"].asString().value_or(""));
    }
    // shared_from_this needs the plug-in to be owned by a shared_ptr already. The publisher is
    // handed only a weak reference to it.
    return KNTesPublishing::presentBigPublisher(
        options, std::weak_ptr<KNMiniPublisherDelegate>(std::static_pointer_cast<KNNativePlugIn>(shared_from_this())),
        text);
}

// --- The comment bar

void KNNativePlugIn::createMiniPublisher(const base::Dictionary& options) {
    sequence_.check();
    const auto host = controller_.lock();
    if (!host || !host->view()) {
        return;
    }
    // Comes first because the lines below use transparentView_ without a check.
    initTransparentView();
    verticalOffsetToMain_ = options.find("vertical_offset_to_main").asDouble().value_or(0);
    // On the docked host the cover stays off until textViewShouldBeginEditing adds it.
    if (!isKindOfBottomMiniPublisherController() && !transparentView_->superview()) {
        host->view()->addSubview(transparentView_);
    }
    transparentView_->setNewsFeedTop(options.find("offset_top").asDouble().value_or(0));
    const auto list = table();
    // Without an offset_bottom the item is taken to reach the end of the list, or 0 when there is
    // no table.
    transparentView_->setNewsFeedBottom(
        options.find("offset_bottom").asDouble().value_or(list ? list->contentSize().height : 0));
    resetMiniPublisher(options);
    // A docked bar without a rid has no item to bring into view, so the list keeps its position.
    if (isKindOfBottomMiniPublisherController() && options.find("rid").isNull()) {
        return;
    }
    setOffSetWithPublisher(true);
}

void KNNativePlugIn::resetMiniPublisher(const base::Dictionary& options) {
    sequence_.check();
    const auto host = controller_.lock();
    if (!host || !host->view()) {
        return;
    }
    const int commentType = static_cast<int>(options.find("comment_type").asInt64().value_or(0));
    // A bar of the same comment type is reused. Its alpha must be set back to 1 because
    // pullDownFinished fades it to 0 and keeps the object.
    if (miniPublisher_ && miniPublisher_->commentType() == commentType) {
        miniPublisher_->resetQuery(options);
        miniPublisher_->setHidden(false);
        miniPublisher_->setAlpha(1);
        miniPublisher_->setUserInfo(options);
    } else {
        if (miniPublisher_) {
            miniPublisher_->removeFromSuperview();
        }
        // The type is fixed at creation, so another type needs a new bar. On a screen of 568 it
        // starts at y 500.
        miniPublisher_ = KNMiniPublisherView::create({0, UIDeviceIdentifierAddition::mainScreenHeight() - 20 - 48,
                                                      UIDeviceIdentifierAddition::screenWidth(), kBarHeight},
                                                     commentType, options, false);
        miniPublisher_->setMiniPublisherDelegate(
            std::weak_ptr<KNMiniPublisherDelegate>(std::static_pointer_cast<KNNativePlugIn>(shared_from_this())));
        miniPublisher_->setUserInfo(options);
        miniPublisher_->setParentControl(host);
        miniPublisher_->resetQuery(options);
    }
    // Needed for a reused bar too, since pullDownFinished takes it off its superview.
    host->view()->addSubview(miniPublisher_);
    if (isKindOfBottomMiniPublisherController() && !knNativeHasReplyTarget(options)) {
        // The comment list enables it once its list has loaded.
        miniPublisher_->setMiniEnable(false);
    } else {
        miniPublisher_->growingTextView()->becomeFirstResponder();
    }
}

void KNNativePlugIn::setOffSetWithPublisher(bool animated) {
    sequence_.check();
    const auto list = table();
    if (!list || !transparentView_) {
        return;
    }
    const double content = list->contentSize().height;
    // Brings the item's bottom to the lower end of the free height, within 0 and the content
    // height. A bottom of 600 with 248 free scrolls to 352; a bottom of 200 would give -48 and
    // becomes 0.
    const double y = std::max(0.0, std::min(transparentView_->newsFeedBottom() - currentScreenHeight(), content));
    if (animated) {
        ui::View::animate(0.3, [&] { list->setContentOffset({0, y}); });
    } else {
        list->setContentOffset({0, y});
    }
}

void KNNativePlugIn::textViewShouldBeginEditing() {
    sequence_.check();
    const auto host = controller_.lock();
    if (!isKindOfBottomMiniPublisherController() || !host || !miniPublisher_) {
        return;
    }
    // Set here but not cleared for a reply; the flag holds until pullDownFinished.
    if (miniPublisher_->query().find("rid").isNull()) {
        isCommentFromBottom_ = true;
    }
    initTransparentView();
    if (isCommentFromBottom_) {
        transparentView_->setNewsFeedTop(0);
        transparentView_->setNewsFeedBottom(table() ? table()->contentSize().height : 0);
    }
    if (!transparentView_->superview()) {
        host->view()->addSubview(transparentView_);
    }
    // Added after the cover, so that the bar lies over it and stays usable.
    host->view()->addSubview(miniPublisher_);
    setPanType(1);
    miniPublisher_->growingTextView()->becomeFirstResponder();
}

void KNNativePlugIn::pullUpFinished() {
    sequence_.check();
    const auto list = table();
    if (list && isKindOfBottomMiniPublisherController() && isCommentFromBottom_) {
        const double target = std::max(list->contentSize().height - currentScreenHeight(), 0.0);
        // Long ways are jumped, short ones animated. With content 2000 and 248 free the target is
        // 1752: from offset 500 the way is 1252, above kBigJump, and is jumped; from 1000 it is
        // 752 and is animated.
        if (target - list->contentOffset().y > kBigJump) {
            list->setContentOffset({0, target});
        } else {
            ui::View::animate(0.3, [&] { list->setContentOffset({0, target}); });
        }
    }
    setMiniPublisherStatus(true);
}

void KNNativePlugIn::pullDownBegin() {
    sequence_.check();
    setMiniPublisherStatus(false);
    if (transparentView_) {
        transparentView_->removeFromSuperview();
    }
    const auto list = table();
    if (!list) {
        return;
    }
    const double content = list->contentSize().height;
    const double end = std::max(content - list->frame().height(), 0.0);
    if (!isKindOfBottomMiniPublisherController()) {
        // Only a table scrolled past its end is moved. With content 1000 and a frame of 400,
        // offset 650 goes back to 600, while 300 stays.
        if (list->contentOffset().y > content - list->frame().height()) {
            list->setContentOffset({0, end});
        }
        return;
    }
    if (isCommentFromBottom_) {
        list->setContentOffset({0, end});
        return;
    }
    double y = std::min(transparentView_ ? transparentView_->newsFeedBottom() - currentScreenHeight() : 0, content);
    // Limits how far a reply leaves the list scrolled. With content 1000 and a screen of 568 the
    // limit is 1000 - 548 + 87 = 539, so a wanted 652 becomes 539.
    y = std::min(y, content - (UIDeviceIdentifierAddition::mainScreenHeight() - 20) + 87);
    list->setContentOffset({0, std::max(y, 0.0)});
}

void KNNativePlugIn::pullDownFinished() {
    sequence_.check();
    // Must run before the resets below: it reads isCommentFromBottom_, and verticalOffsetToMain_
    // through currentScreenHeight, to choose the final scroll position.
    pullDownBegin();
    setPanType(usedPanType_);
    verticalOffsetToMain_ = 0;
    isCommentFromBottom_ = false;
    // The docked bar stays on screen; elsewhere it fades out and is removed.
    if (isKindOfBottomMiniPublisherController() || !miniPublisher_) {
        return;
    }
    // The completion holds weak references, so it keeps neither bar nor delegate alive and skips
    // whichever is gone by then.
    const std::weak_ptr<KNMiniPublisherView> bar = miniPublisher_;
    const std::weak_ptr<KNMiniPublisherDelegate> other = otherDelegate_;
    ui::View::animate(
        0.2, [&] { miniPublisher_->setAlpha(0); },
        [bar, other](bool) {
            if (const auto delegate = other.lock()) {
                delegate->pullDownFinished();
            }
            if (const auto view = bar.lock()) {
                view->removeFromSuperview();
            }
        });
}
