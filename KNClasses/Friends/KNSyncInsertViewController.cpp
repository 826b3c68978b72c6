/*
 * Lists people matched from the address book, lets the user tick them and writes the ticked ones
 * into the device's contacts. The model gathers the pages, the screen copies new items into
 * resultAry_, and cells write ticks straight into those shared items. An import runs from
 * importAction() through the head picture downloads and loadAllImage() to improtToAdressBook(),
 * which writes in the background and ends in didFinishImport() on the main queue. Imported people
 * leave resultAry_ but stay in the model, so insertedNum_ bridges the two when positions or
 * remaining counts are worked out.
 */
#include "KNClasses/Friends/KNSyncInsertViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Friends/KNFriendsScreenParts.h"
#include "KNClasses/Friends/KNRmdFriendsForSyncController.h"
#include "KNClasses/Friends/KNSyncManager.h"
#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCError.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace {

constexpr std::string_view kResultCellId = "syncResultCell";
constexpr std::string_view kResultLoadMoreId = "recommendLoadmoreCell";
constexpr double kResultRowHeight = 59;
constexpr int kImportModalAnimation = 1;

} // namespace

// --- Items and the model

std::shared_ptr<KNSyncResultItem> KNSyncResultItem::initWithDictionary(const base::Value& entry) {
    auto item = std::make_shared<KNSyncResultItem>();
    item->card = KNPersonCardObject::personCardWithDictionary(entry);
    item->phoneNumber = KCFriendItem::textOf(entry.find("phone_number"));
    return item;
}

// Sets the paging and the fixed query values; the contact data is added separately by
// initWithAdressBookData().
KNSyncResultModel::KNSyncResultModel() {
    setMethod(std::string(kMethod));
    setPageSize(20);
    query().set("head_url_switch", base::Value(int64_t{31}));
}

// Either value may be absent, and its key is then not set in the query. Both belong in the query
// before the first load, which viewDidLoad() starts.
void KNSyncResultModel::initWithAdressBookData(const std::optional<std::string>& data,
                                               const std::optional<std::string>& phoneNumber) {
    if (data) {
        query().set("data", base::Value(*data));
    }
    if (phoneNumber) {
        query().set("phone_number", base::Value(*phoneNumber));
    }
}

void KNSyncResultModel::didFinishLoad(const base::Value& reply) {
    // The count is held between 0 and 1048576, so a negative or huge reply still fits the 32-bit
    // total.
    setTotal(static_cast<int32_t>(std::clamp<int64_t>(KCFriendItem::integerOf(reply.find("count")), 0, 1 << 20)));
    for (const base::Value& entry : reply.find("contact_list").asArray()) {
        if (entry.isDictionary()) {
            // The raw entry and the built item are appended together, so both lists keep the same
            // length and order. Entries that are not dictionaries are skipped.
            resultAry().emplace_back(entry);
            items_.push_back(KNSyncResultItem::initWithDictionary(entry));
        }
    }
    // With a total of 45, the first page of 20 leaves more to load, and so does the second at 40;
    // at 45 it ends.
    setHasMore(static_cast<int64_t>(resultAry().size()) < total());
    // The base class runs last, when the total, the items and the has-more flag already describe
    // the new page.
    KNModel::didFinishLoad(reply);
}

// --- Rows

std::shared_ptr<KNSyncResultCell> KNSyncResultCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<KNSyncResultCell>(reuseIdentifier);
    cell->build();
    return cell;
}

KNSyncResultCell::KNSyncResultCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void KNSyncResultCell::build() {
    // The views' actions hold the cell weakly, so they are made once it is owned.
    background_ = ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("kn_common_cell_bg"));
    setBackgroundView(background_);
    markBtn_ = ui::Button::create({10, 15, 30, 30});
    markBtn_->setImage(KCResManager::bundleImageNamed("cell_unselected_icon"));
    markBtn_->setImage(KCResManager::bundleImageNamed("cell_selected_icon"), ui::ControlStateSelected);
    // The tick button and the tap recognizer on the cell both lead to tapAction(), so either
    // changes the tick in the same way.
    markBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                        base::bindWeak(this, [](KNSyncResultCell& cell, ui::Control&) { cell.tapAction(); }));
    contentView()->addSubview(markBtn_);
    headImageView_ = KNUserHead::create({58, 12, 35, 35});
    contentView()->addSubview(headImageView_);
    const auto font = [](double size) {
        return gfx::Font::fontWithName("STHeitiSC-Light", size).value_or(gfx::Font::systemFont(size));
    };
    nameLabel_ = ui::Label::create({110, 11, 120, 18});
    nameLabel_->setFont(font(15));
    nameLabel_->setTextColor(gfx::Color::blackColor());
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    contentView()->addSubview(nameLabel_);
    desLabel_ = ui::Label::create({110, 32, 130, 14});
    desLabel_->setFont(font(12));
    desLabel_->setTextColor(gfx::Color::rgb255(176, 176, 176));
    desLabel_->setBackgroundColor(gfx::Color::clearColor());
    contentView()->addSubview(desLabel_);
    addGestureRecognizer(ui::TapGestureRecognizer::create(
        base::bindWeak(this, [](KNSyncResultCell& cell, ui::TapGestureRecognizer&) { cell.tapAction(); })));
}

void KNSyncResultCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    // Until build() has run there is no background to change.
    if (background_) {
        background_->setImage(UIImageKNAdditions::middleStretchableImageWithOutSupportSkin(
            highlighted ? "kn_common_cell_select_bg" : "kn_common_cell_bg"));
    }
}

// Keeps the cell, its button and the shared item in step. The item carries the tick while its row
// is scrolled away. onTap_ is not called here, so refilling a cell does not disturb the screen's
// count.
void KNSyncResultCell::setIsMarked(bool marked) {
    isMarked_ = marked;
    if (markBtn_) {
        markBtn_->setSelected(marked);
    }
    if (item_) {
        item_->isMarked = marked;
    }
}

void KNSyncResultCell::resetWithResultItem(const std::shared_ptr<KNSyncResultItem>& item) {
    // The new item must be in place before setIsMarked(), which writes into item_. The other way
    // round, a cell reused from a ticked person for an unticked one would clear the first person's
    // tick.
    item_ = item;
    setIsMarked(item && item->isMarked);
    nameLabel_->setText(item ? item->card.fullName() : std::string());
    desLabel_->setText(item && !item->phoneNumber.empty() ? "手机号：" + item->phoneNumber : std::string());
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("cell_head_bg");
    // A head picture with an address goes through the web image cache; otherwise the card's
    // flexUrl is used. The same placeholder is passed both ways.
    if (item && !item->card.headURL.empty()) {
        UIImageViewWebCache::setImageWithURL(headImageView_, item->card.headURL, placeholder);
    } else {
        headImageView_->setImageWithResetURL(item ? item->card.flexUrl : std::string(), gfx::Size(), placeholder);
    }
}

void KNSyncResultCell::tapAction() {
    // The tick is flipped and stored first, so the callback receives the new state.
    setIsMarked(!isMarked_);
    if (onTap_) {
        onTap_(isMarked_);
    }
}

// --- The screen

KNSyncInsertViewController::KNSyncInsertViewController() {
    setLoadMoreEnable(true);
    setTitle("同步结果");
}

// Null while no model of this type is set, which the callers check.
std::shared_ptr<KNSyncResultModel> KNSyncInsertViewController::resultModel() const {
    return std::dynamic_pointer_cast<KNSyncResultModel>(model());
}

void KNSyncInsertViewController::createModel() {
    setModel(std::make_shared<KNSyncResultModel>());
}

void KNSyncInsertViewController::loadView() {
    KNNavigationTableViewController::loadView();
    if (const auto& menu = extendViewController()) {
        menu->view()->removeFromSuperview();
    }
    const auto& bar = navBar();
    bar->setBackButtonEnable(false);
    bar->setRightButtonEnable(true);
    const auto& skip = bar->rightButton();
    // The bar's usual pictures are cleared for both states before the title button style and the
    // text are applied.
    skip->setImage(nullptr);
    skip->setImage(nullptr, ui::ControlStateHighlighted);
    skip->setBackgroundImage(nullptr, ui::ControlStateNormal);
    skip->setBackgroundImage(nullptr, ui::ControlStateHighlighted);
    KCResManager::sharedInstance()->setButton(skip.get(), "3NavigationBarTitleButton", false);
    skip->setTitle("跳过", ui::ControlStateNormal);
    // Wide enough for its two characters.
    skip->setFrame({0, 0, 60, 30});
    const gfx::Color grey = gfx::Color::white(246.0 / 255, 1);
    view()->setBackgroundColor(grey);
    tableView()->setBackgroundColor(grey);
    const gfx::Rect bounds = view()->bounds();
    gfx::Rect table = tableView()->frame();
    // The table gives up the height of the bottom bar, so its last rows are not hidden behind it.
    table.size.height -= kBottomHeight;
    tableView()->setFrame(table);
    bottomView_ = KNSyncInsertBottomView::create({0, bounds.height() - kBottomHeight, bounds.width(), kBottomHeight});
    view()->addSubview(bottomView_);
}

// Relies on loadView() having made the bottom view. The actions are attached before the first load
// is started, and they hold the screen weakly.
void KNSyncInsertViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    navBar()->rightButton()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSyncInsertViewController& screen, ui::Control&) { screen.stepToNext(); }));
    bottomView_->markCtl()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSyncInsertViewController& screen, ui::Control&) { screen.selectAllAction(); }));
    bottomView_->importBtn()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSyncInsertViewController& screen, ui::Control&) { screen.importAction(); }));
    if (const auto results = resultModel()) {
        results->load(false);
    }
}

bool KNSyncInsertViewController::hasMore() const {
    const auto results = resultModel();
    return results && results->hasMore();
}

// Shows how many people are still to be imported: 45 found and 20 imported give 25. The header is
// made on the first call and reused later; at 0 its text and picture disappear.
void KNSyncInsertViewController::refreshHeader() {
    const auto results = resultModel();
    const int left = results ? std::max(0, results->total() - insertedNum_) : 0;
    if (!headerView_) {
        headerView_ = KNRmdFriendsHeaderView::create({0, 0, tableView()->frame().width(), 56},
                                                     std::string(kHeaderFormat), std::string(),
                                                     gfx::TextAlignment::Left);
        tableView()->setTableHeaderView(headerView_);
    }
    headerView_->resetWithNum(left);
}

// Copies just the items that are new to the screen. The starting position is the number listed
// plus the number imported: after 20 loaded and 5 imported, 15 + 5 gives 20, the first item of the
// next page.
void KNSyncInsertViewController::modelDidFinishLoad(KNModel& model) {
    KNNavigationTableViewController::modelDidFinishLoad(model);
    const auto results = resultModel();
    if (!results) {
        return;
    }
    // The page just loaded: the items past those listed.
    for (size_t i = resultAry_.size() + static_cast<size_t>(insertedNum_); i < results->items().size(); ++i) {
        auto& item = results->items()[i];
        // While everything is selected, people from later pages arrive ticked. markedNum_ is not
        // raised for them, because selectAllAction() counted the whole total in advance.
        if (bottomView_->markCtl()->isMarked()) {
            item->isMarked = true;
        }
        resultAry_.push_back(item);
    }
    // A finished import switches the button off, so it has to come back on when a new page brings
    // ticked people.
    if (bottomView_->markCtl()->isMarked()) {
        bottomView_->importBtn()->setEnabled(true);
    }
    refreshHeader();
    tableView()->reloadData();
}

void KNSyncInsertViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(model, error);
    error.showHUD();
    // Takes the load-more row out of the waiting state set when it was tapped, so the page can be
    // asked for again.
    resetLoadMoreCellIfneed(false);
}

void KNSyncInsertViewController::selectAllAction() {
    const bool all = !bottomView_->markCtl()->isMarked();
    bottomView_->markCtl()->setIsMarked(all);
    const auto results = resultModel();
    // Counts everyone not yet imported, including people on pages not loaded. With 45 found and 20
    // listed, selecting all gives 45, and switching it off gives 0.
    markedNum_ = all && results ? std::max(0, results->total() - insertedNum_) : 0;
    bottomView_->importBtn()->setEnabled(all);
    for (const auto& item : resultAry_) {
        item->isMarked = all;
    }
    tableView()->reloadData();
}

// The cell has already stored the tick in its item; here just the count and the bottom bar follow.
// The count does not fall below 0.
void KNSyncInsertViewController::handleTapAction(bool ticked) {
    markedNum_ = ticked ? markedNum_ + 1 : std::max(0, markedNum_ - 1);
    const auto results = resultModel();
    if (markedNum_ > 0) {
        bottomView_->importBtn()->setEnabled(true);
        // Ticking by hand turns the select-all mark on when the count reaches everyone left. With
        // 45 found and 20 listed, ticking those 20 is not enough.
        if (results && markedNum_ == results->total() - insertedNum_) {
            bottomView_->markCtl()->setIsMarked(true);
        }
    } else {
        bottomView_->markCtl()->setIsMarked(false);
        bottomView_->importBtn()->setEnabled(false);
    }
}

namespace {

// Keeps a friend's downloaded head picture in the card that is about to be written.
class SyncInsertHeadDownload final : public PicwellManagerDelegate {
public:
    // Holds the item weakly, so a pending download does not keep it alive. A missing picture or a
    // failed PNG encoding leaves the card unchanged.
    explicit SyncInsertHeadDownload(std::weak_ptr<KNSyncResultItem> item) : item_(std::move(item)) {}
    void webImageManagerDidFinishWithImage(PicwellManager&, const gfx::ImagePtr& image) override {
        const auto item = item_.lock();
        if (!item || !image) {
            return;
        }
        if (auto png = gfx::ImageEncoder::png(*image)) {
            item->card.headImage = std::move(*png);
        }
    }

private:
    std::weak_ptr<KNSyncResultItem> item_;
};

} // namespace

void KNSyncInsertViewController::importAction() {
    // Collects the ticked people among those listed. Selected people on pages not loaded are not
    // part of this import.
    insertAry_.clear();
    for (const auto& item : resultAry_) {
        if (item->isMarked) {
            insertAry_.push_back(item);
        }
    }
    if (insertAry_.empty() || importing_) {
        return;
    }
    // The flag, the blocked touches and the progress display last until didFinishImport(), which
    // undoes them on success and on failure alike.
    importing_ = true;
    view()->setUserInteractionEnabled(false);
    progressHD_ = ui::HUD::showHUDAddedTo(view(), true);
    progressHD_->setLabelText(std::string(kImportingText));
    // The friends' head pictures first, so the new contacts carry them; a failed one leaves its card bare.
    std::vector<std::string> urls;
    headDownloads_.clear();
    for (const auto& item : insertAry_) {
        // An address and its receiver are added together, so both lists match position by
        // position. People without an address are still imported.
        if (!item->card.headURL.empty()) {
            urls.push_back(item->card.headURL);
            headDownloads_.push_back(std::make_shared<SyncInsertHeadDownload>(item));
        }
    }
    // With no picture to fetch there is no batch to wait for, so the writing starts at once.
    if (urls.empty()) {
        improtToAdressBook();
        return;
    }
    if (!imgLoadMgr_) {
        imgLoadMgr_ = KVBatchImageManager::create();
    }
    // The delegate is set before the downloads start, so that the end of the batch finds this
    // screen.
    imgLoadMgr_->setBatchDelegate(std::static_pointer_cast<KNSyncInsertViewController>(shared_from_this()));
    imgLoadMgr_->downloadWithURLs(urls, headDownloads_);
}

// The receivers have done their work once the batch is over. Without an import under way, nothing
// is written.
void KNSyncInsertViewController::loadAllImage() {
    headDownloads_.clear();
    if (importing_) {
        improtToAdressBook();
    }
}

// Copies the cards, so the background work does not share data with the items on screen. The
// screen is held weakly: if it goes away the contacts are still written, but the result is
// dropped.
void KNSyncInsertViewController::improtToAdressBook() {
    std::vector<KNPersonCardObject> cards;
    for (const auto& item : insertAry_) {
        cards.push_back(item->card);
    }
    // Taken before the cards are moved into the background task, which leaves the local list
    // unusable.
    const size_t count = cards.size();
    const std::weak_ptr<KNSyncInsertViewController> weak =
        std::static_pointer_cast<KNSyncInsertViewController>(shared_from_this());
    base::DispatchQueue::global().async([weak, cards = std::move(cards), count] {
        const bool succeeded = KNSyncManager::insertPersonCards(cards);
        base::mainQueue().async([weak, succeeded, count] {
            if (const auto screen = weak.lock()) {
                screen->didFinishImport(succeeded, count);
            }
        });
    });
}

void KNSyncInsertViewController::didFinishImport(bool succeeded, size_t count) {
    importing_ = false;
    view()->setUserInteractionEnabled(true);
    if (progressHD_) {
        progressHD_->hide(false);
        progressHD_.reset();
    }
    if (!succeeded) {
        // Nothing was written: the friends stay listed, ticked and uncounted.
        KVAlertView::alertViewWith(std::string(kFailedTitle), std::nullopt, nullptr, nullptr)->show();
        return;
    }
    // Imported people move from the ticked count to the imported one. With all of 45 selected and
    // 20 written, insertedNum_ becomes 20 and markedNum_ 25, which stands for the pages still to
    // come.
    insertedNum_ += static_cast<int>(count);
    markedNum_ = std::max(0, markedNum_ - static_cast<int>(count));
    // Removes the written people from the list by their ticks; the model keeps them.
    std::erase_if(resultAry_, [](const std::shared_ptr<KNSyncResultItem>& item) { return item->isMarked; });
    insertAry_.clear();
    bottomView_->importBtn()->setEnabled(false);
    refreshHeader();
    tableView()->reloadData();
    // "导入成功" for a moment; once it has gone, a list imported whole moves on.
    endProgressHD_ = ui::HUD::showHUDAddedTo(view(), true);
    endProgressHD_->setMode(ui::HUD::Mode::CustomView);
    endProgressHD_->setCustomView(
        ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("imagepicker_checkmark_hl")));
    endProgressHD_->setLabelText(std::string(kImportedText));
    endProgressHD_->setRemoveFromSuperViewOnHide(true);
    endProgressHD_->setCompletion(base::bindWeak(this, [](KNSyncInsertViewController& screen) {
        // Releases the notice first, then compares with the total: 45 of 45 moves on, 20 of 45
        // stays on this screen.
        screen.endProgressHD_.reset();
        const auto results = screen.resultModel();
        if (results && screen.insertedNum_ >= results->total()) {
            screen.stepToNext();
        }
    }));
    endProgressHD_->hide(true, kImportedShowing);
    const auto results = resultModel();
    // When the import has emptied the list but people remain, the next page is loaded without
    // waiting for a tap.
    if (resultAry_.empty() && results && results->hasMore() && insertedNum_ < results->total()) {
        results->load(true);
    }
}

// Used by the skip button and after a complete import. Inside a navigation stack it pushes the
// recommendations; without one it closes the presented screen.
void KNSyncInsertViewController::stepToNext() {
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(KNBaseViewController::make<KNRmdFriendsForSyncController>(), true);
        return;
    }
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(kImportModalAnimation);
    }
}

int KNSyncInsertViewController::numberOfRowsInSection(ui::TableView&, int) {
    // One extra row stands for loading more: 15 people listed with more to come give 16 rows.
    return static_cast<int>(resultAry_.size()) + (hasMore() ? 1 : 0);
}

std::optional<double> KNSyncInsertViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                          const ui::IndexPath& indexPath) {
    return static_cast<size_t>(indexPath.row) < resultAry_.size() ? kResultRowHeight
                                                                  : KNLoadMoreCell::heightLoadMoreCell();
}

ui::TableViewCellPtr KNSyncInsertViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (row >= resultAry_.size()) {
        // Any row past the people is the load-more row, so resultAry_ is not read beyond its end.
        return KNFriendsScreenParts::inactiveLoadMoreCell(tableView, kResultLoadMoreId);
    }
    const std::string identifier(kResultCellId);
    auto cell = std::dynamic_pointer_cast<KNSyncResultCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = KNSyncResultCell::create(identifier);
        // Attached once per cell. The callback passes just the new tick, so it stays right when
        // the cell is reused for someone else.
        cell->setOnTap(base::bindWeak(
            this, [](KNSyncInsertViewController& screen, bool ticked) { screen.handleTapAction(ticked); }));
    }
    cell->resetWithResultItem(resultAry_[row]);
    return cell;
}

void KNSyncInsertViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    // Rows with people are ticked by the cell's own tap handling, so nothing but the load-more row
    // acts here. hasMore() is true only with a model, which makes the load call below valid.
    if (static_cast<size_t>(indexPath.row) >= resultAry_.size() && hasMore()) {
        resetLoadMoreCellIfneed(true);
        resultModel()->load(true);
    }
}
