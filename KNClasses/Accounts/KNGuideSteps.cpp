/*
 * Drives the new-user guide from the first batch of data to the profile step, one screen at a
 * time. On a button tap a grid step takes the marked items, sorts their ids into a HeldLists,
 * hands that to the shared KNUserGuideMgr and then refreshes the grid. The manager also carries
 * the guide's progress number and the first batch's result between steps. The pages step is
 * created without entries; its model loads them and reports back through the delegate methods.
 */
#include "KNClasses/Accounts/KNGuideSteps.h"

#include "KNClasses/Accounts/KNCompleteInfoController.h"
#include "KNClasses/Accounts/KNInputRealNameRegisterViewController.h"
#include "KNClasses/Accounts/KNUserGuideMgr.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <any>

namespace {

// Does nothing when the screen is in no navigation stack; next is then released unshown.
void pushNext(ui::ViewController& screen, std::shared_ptr<ui::ViewController> next) {
    if (const auto navigation = screen.navigationController()) {
        navigation->pushViewController(std::move(next), true);
    }
}

// Keeps the dictionaries of a reply list in their order and drops other entries, so [{a}, 5, {b}]
// gives two. Anything but an array gives an empty vector.
std::vector<base::Value> guideStepsEntries(const base::Value& list) {
    std::vector<base::Value> entries;
    if (list.isArray()) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].isDictionary()) {
                entries.push_back(list[i]);
            }
        }
    }
    return entries;
}

} // namespace

std::shared_ptr<ui::ViewController> KNGuideSteps::firstStep(std::vector<base::Value> senders) {
    if (senders.empty()) {
        return KNMatchForGuideController::create();
    }
    return KNFriendsRequestForGuideController::create(std::move(senders));
}

// The delegate can be told twice: at once with the name step, then with the first step when the
// batch answers. It is held weakly, so if it is gone by then, firstStep is not even built.
void KNGuideSteps::stepToUserGuideWithDelegate(std::weak_ptr<KNUserGuideDelegate> delegate) {
    KNUserGuideMgr& guide = KNUserGuideMgr::sharedInstance();
    if (guide.needSkipToReady() || guide.needSkipToMatch()) {
        auto nameStep = KNBaseViewController::make<KNInputRealNameRegisterViewController>();
        nameStep->initWithParams(base::Value());
        if (const auto told = delegate.lock()) {
            told->userguideResponseWithObject(nameStep);
        }
    }
    guide.sendFirstBatch([delegate](std::vector<base::Value> senders) {
        if (const auto told = delegate.lock()) {
            told->userguideResponseWithObject(firstStep(std::move(senders)));
        }
    });
}

// --- Friend requests

std::shared_ptr<KNFriendsRequestForGuideController>
KNFriendsRequestForGuideController::create(std::vector<base::Value> requests) {
    return make<KNFriendsRequestForGuideController>(std::move(requests));
}

KNFriendsRequestForGuideController::KNFriendsRequestForGuideController(std::vector<base::Value> requests)
    : KNUserGuideBaseViewController(std::move(requests), kGridType) {}

void KNFriendsRequestForGuideController::loadView() {
    KNUserGuideBaseViewController::loadView();
    setTitle(std::string(kTitle));
}

void KNFriendsRequestForGuideController::initBottomView() {
    // A second call keeps the bar already there, along with the targets viewDidLoad put on its
    // buttons.
    if (bottomView()) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    setBottomView(KNGuideRequestBottomView::create({0, bounds.height() - kBottomHeight, 320, kBottomHeight}));
}

const ui::ButtonPtr& KNFriendsRequestForGuideController::ignoreBtn() const {
    // The method returns a reference, so the no-bar case needs a null pointer that outlives the
    // call; a temporary would dangle. With a bar, the reference points into it and is good only as
    // long as the bar lives.
    static const ui::ButtonPtr none;
    const auto bar = std::dynamic_pointer_cast<KNGuideRequestBottomView>(bottomView());
    return bar ? bar->ignoreBtn() : none;
}

const ui::ButtonPtr& KNFriendsRequestForGuideController::agreeBtn() const {
    static const ui::ButtonPtr none;
    const auto bar = std::dynamic_pointer_cast<KNGuideRequestBottomView>(bottomView());
    return bar ? bar->agreeBtn() : none;
}

void KNFriendsRequestForGuideController::viewDidLoad() {
    KNUserGuideBaseViewController::viewDidLoad();
    KNUserGuideMgr::sharedInstance().setState(2);
    // One check covers both buttons, since the bar's constructor creates them together.
    if (ignoreBtn()) {
        ignoreBtn()->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNFriendsRequestForGuideController& self, ui::Control&) { self.denyAction(); }));
        agreeBtn()->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNFriendsRequestForGuideController& self, ui::Control&) { self.agreeAction(); }));
    }
}

void KNFriendsRequestForGuideController::agreeAction() {
    answer(true);
}
void KNFriendsRequestForGuideController::denyAction() {
    answer(false);
}

// With nothing marked it returns before touching the manager. Otherwise the ids are handed over
// before the grid is refreshed. An item without a userId adds nothing: three marked items of which
// one has no id hand over two ids.
void KNFriendsRequestForGuideController::answer(bool accept) {
    const std::vector<KNUserGuideItem> marked = takeMarkedItems();
    if (marked.empty()) {
        return;
    }
    KNUserGuideMgr::HeldLists ids;
    // A reference, so the loop fills the chosen list inside ids while the other stays empty; a
    // copy would hand over nothing.
    auto& list = accept ? ids.acceptRequests : ids.denyRequests;
    for (const auto& item : marked) {
        if (item.userId) {
            list.push_back(*item.userId);
        }
    }
    KNUserGuideMgr::sharedInstance().persistWithState(2, ids, true);
    updateWithDealedItems(dealedItems());
}

void KNFriendsRequestForGuideController::steptoNextView() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10541");
    pushNext(KNMatchForGuideController::create());
}

// --- Address book

KNMatchForGuideController::KNMatchForGuideController() {
    navBar()->setBackButtonEnable(false);
    // The match base shows it as "跳过".
    navBar()->setRightButtonEnable(true);
}

void KNMatchForGuideController::loadView() {
    KNBaseMatchAddressBookController::loadView();
    // Set again after the base loadView, so the step ends up with no way back whatever that does
    // to the bar.
    navBar()->setBackButtonEnable(false);
}

void KNMatchForGuideController::viewDidLoad() {
    // A guide resumed later starts here.
    KNUserGuideMgr& guide = KNUserGuideMgr::sharedInstance();
    guide.setState(2);
    guide.persistWithStateOnly(1);
    KNBaseMatchAddressBookController::viewDidLoad();
}

void KNMatchForGuideController::navBarRightBtnAction() {
    if (const auto& found = KNUserGuideMgr::sharedInstance().whoUploadMeResult()) {
        setepToFriendRecommendCtl(*found);
        return;
    }
    pushNext(*this, KNRmdPagesForGuideController::create());
}

void KNMatchForGuideController::showResult(const base::Value& reply) {
    // A friend_list that is not an array becomes an empty vector; the next step opens all the same
    // and shows its empty text.
    pushNext(*this, KNRmdFriendsForGuideController::create(guideStepsEntries(reply.find("friend_list"))));
}

// --- Recommended friends

std::shared_ptr<KNRmdFriendsForGuideController>
KNRmdFriendsForGuideController::create(std::vector<base::Value> people) {
    return make<KNRmdFriendsForGuideController>(std::move(people));
}

KNRmdFriendsForGuideController::KNRmdFriendsForGuideController(std::vector<base::Value> people)
    : KNUserGuideBaseViewController(std::move(people), KNMultiSelectView::kTypeFoundFriends) {}

void KNRmdFriendsForGuideController::loadView() {
    KNUserGuideBaseViewController::loadView();
    setTitle(std::string(kTitle));
    if (friendItems().empty()) {
        overlayView()->setEmptyText(std::string(kEmptyText));
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    }
}

void KNRmdFriendsForGuideController::initBottomView() {
    if (bottomView()) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    const double height = KNGuideFriendsRecommendView::kHeight;
    setBottomView(KNGuideFriendsRecommendView::create({0, bounds.height() - height, bounds.width(), height}));
}

std::shared_ptr<KNGuideFriendsRecommendView> KNRmdFriendsForGuideController::recommendView() const {
    return std::dynamic_pointer_cast<KNGuideFriendsRecommendView>(bottomView());
}

void KNRmdFriendsForGuideController::viewDidLoad() {
    KNUserGuideBaseViewController::viewDidLoad();
    if (const auto bar = recommendView()) {
        bar->addBtn()->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNRmdFriendsForGuideController& self, ui::Control&) { self.addFriendAction(); }));
        // The mark is flipped by focusAction on each tap. Should the control ever flip itself as
        // well, the two would cancel out.
        bar->markCtl()->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNRmdFriendsForGuideController& self, ui::Control&) { self.focusAction(); }));
    }
}

void KNRmdFriendsForGuideController::focusAction() {
    if (const auto bar = recommendView()) {
        bar->markCtl()->setIsMarked(!bar->markCtl()->isMarked());
    }
}

void KNRmdFriendsForGuideController::addFriendAction() {
    const std::vector<KNUserGuideItem> marked = takeMarkedItems();
    const auto bar = recommendView();
    const bool focus = bar && bar->markCtl()->isMarked() && !marked.empty();
    KNUserGuideMgr::HeldLists chosen;
    for (const auto& person : marked) {
        // The phone number wins: someone with a number and id 7 goes into quasiFriends by number,
        // and id 7 is used only for focusFriends. With id 7 alone it goes into recommendFriends,
        // and with focus set also into focusFriends. Someone with neither is in no list.
        if (person.phoneNumber) {
            chosen.quasiFriends.push_back(*person.phoneNumber);
        } else if (person.userId) {
            chosen.recommendFriends.push_back(*person.userId);
        }
        if (focus && person.userId) {
            chosen.focusFriends.push_back(*person.userId);
        }
    }
    KNUserGuideMgr::sharedInstance().persistWithState(2, chosen, true);
    updateWithDealedItems(dealedItems());
}

void KNRmdFriendsForGuideController::steptoNextView() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10453");
    pushNext(KNRmdPagesForGuideController::create());
}

// --- Recommended pages

KNRmdPagesModel::KNRmdPagesModel() {
    setMethod("page/recommend");
    setPageSize(50);
    query().set("fields", "");
    query().set("head_url_switch", int64_t(31));
}

// The total and the rows are put in place first and the base runs last, so its work on a finished
// load sees the new list. A reply without a count gives a total of 0.
void KNRmdPagesModel::didFinishLoad(const base::Value& reply) {
    setTotal(static_cast<int32_t>(reply["count"].asInt64().value_or(0)));
    // The first page starts the list again, so a reload shows each page once.
    if (currentPageIdx() <= 1) {
        resultAry().clear();
    }
    // The entries are this loop's own copies, so they can be moved out. Each is stored as a
    // base::Value, the type modelDidFinishLoad casts back to. With 50 rows held, a second page of
    // 50 makes 100.
    for (auto& page : guideStepsEntries(reply["page_list"])) {
        resultAry().push_back(std::move(page));
    }
    KNModel::didFinishLoad(reply);
}

std::shared_ptr<KNRmdPagesForGuideController> KNRmdPagesForGuideController::create() {
    return make<KNRmdPagesForGuideController>();
}

KNRmdPagesForGuideController::KNRmdPagesForGuideController()
    : KNUserGuideBaseViewController({}, KNMultiSelectView::kTypeFoundPages, true) {}

void KNRmdPagesForGuideController::loadView() {
    KNUserGuideBaseViewController::loadView();
    setTitle(std::string(kTitle));
    contentView()->setHidden(true);
    // The model is made once and kept, so running loadView again reloads without adding the
    // delegate twice. shared_from_this needs a shared_ptr owner, which the constructor does not
    // have yet.
    if (!model_) {
        model_ = std::make_shared<KNRmdPagesModel>();
        model_->addDelegate(std::static_pointer_cast<KNRmdPagesForGuideController>(shared_from_this()));
    }
    model_->load(false);
    setOverlayStatus(KNOverlayView::kStatusLoading);
}

void KNRmdPagesForGuideController::initBottomView() {
    if (bottomView()) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    const double height = KNGuidePageBottomView::kHeight;
    auto bar = KNGuidePageBottomView::create({0, bounds.height() - height, bounds.width(), height});
    // Wired before the bar is moved into setBottomView, which leaves the local pointer null.
    // Creating and wiring in one place gives each bar its target exactly once.
    bar->focusBtn()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNRmdPagesForGuideController& self, ui::Control&) { self.focusAction(); }));
    setBottomView(std::move(bar));
}

std::shared_ptr<KNGuidePageBottomView> KNRmdPagesForGuideController::pageBottomView() const {
    return std::dynamic_pointer_cast<KNGuidePageBottomView>(bottomView());
}

// Replaces the grid's entries with the model's full list, not just the newest page. The entries
// are set even when there is no view; only the view work is skipped then.
void KNRmdPagesForGuideController::modelDidFinishLoad(KNModel& model) {
    std::vector<base::Value> pages;
    for (const auto& row : model.resultAry()) {
        // The pointer form of any_cast gives null for a row of another type instead of throwing,
        // so such a row is passed over.
        if (const auto* page = std::any_cast<base::Value>(&row)) {
            pages.push_back(*page);
        }
    }
    // Read before the move below, after which pages can no longer tell.
    const bool none = pages.empty();
    resetEntries(std::move(pages));
    if (!view()) {
        return;
    }
    contentView()->setHidden(false);
    initBottomView();
    if (none) {
        overlayView()->setEmptyText(std::string(kEmptyText));
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
}

void KNRmdPagesForGuideController::modelDidFailLoadWithError(KNModel&, const KCError& error) {
    // Weak, because the alert can outlive the screen; a retry tapped after that does nothing. A
    // retry that fails comes back here and shows a new alert.
    auto weakSelf = std::weak_ptr<KNRmdPagesForGuideController>(
        std::static_pointer_cast<KNRmdPagesForGuideController>(shared_from_this()));
    KVAlertView::alertViewWith(
        error.titleForError(), std::nullopt, "重试",
        [weakSelf] {
            if (const auto self = weakSelf.lock(); self && self->model_) {
                self->model_->load(false);
            }
        },
        "取消", [] {})
        ->show();
}

void KNRmdPagesForGuideController::focusAction() {
    const std::vector<KNUserGuideItem> marked = takeMarkedItems();
    KNUserGuideMgr::HeldLists follows;
    // Room for ten, not a limit: with 12 marked pages that have ids, all 12 go in.
    follows.focusPages.reserve(10);
    for (const auto& page : marked) {
        if (page.userId) {
            follows.focusPages.push_back(*page.userId);
        }
    }
    KNUserGuideMgr::sharedInstance().persistWithState(2, follows, true);
    updateWithDealedItems(dealedItems());
}

void KNRmdPagesForGuideController::steptoNextView() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10456");
    pushNext(KNCompleteInfoController::create());
    // Of the steptoNextView methods here, only this one stores progress, and it does so after the
    // push.
    KNUserGuideMgr::sharedInstance().persistWithStateOnly(3);
}
