/*
 * A drop-down made of a button and a table that slides out from beneath it. The box itself changes
 * height: showList grows it to hold the list and hideList shrinks it back to the button. Taps on
 * the button and on a row both end in showOrHideList, which isListAnimating_ and isListShowed_
 * guard against calls that come mid-slide or do not fit the present state. insertItem sets
 * isDataChange_, and the next listTable call then builds a new table. The delegate hears of
 * opening, closing and the chosen item.
 */
#include "KNClasses/Places/KCComboBoxView.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kArrowWidth = 10;
constexpr double kArrowHeight = 7;
constexpr double kStatusBarHeight = 20;

// The screen less a strip of 20 at the top: a screen of 320 by 480 gives a frame at y 20 that is
// 460 high.
gfx::Rect applicationFrame() {
    const gfx::Rect screen = gfx::Screen::bounds();
    return gfx::Rect(0, kStatusBarHeight, screen.width(), screen.height() - kStatusBarHeight);
}

gfx::Font listFont() {
    return gfx::Font::fontWithName("STHeitiSC-Medium", 15).value_or(gfx::Font::systemFont(15));
}

} // namespace

std::shared_ptr<KCComboBoxItem> KCComboBoxItem::createItemWithTitle(std::string title,
                                                                    std::optional<base::Dictionary> info) {
    return std::make_shared<KCComboBoxItem>(std::move(title), std::move(info));
}

// The constructor leaves the box empty; the button becomes its subview here, so boxes are to be
// made through create.
std::shared_ptr<KCComboBoxView> KCComboBoxView::create(const gfx::Rect& frame, double maxHeight) {
    auto box = std::make_shared<KCComboBoxView>(frame, maxHeight);
    box->addSubview(box->toolBarButton());
    return box;
}

// The list may take what the button leaves of the application frame: with 460 available and a
// frame 40 high, the limit is 420.
std::shared_ptr<KCComboBoxView> KCComboBoxView::create(const gfx::Rect& frame) {
    return create(frame, applicationFrame().height() - frame.height());
}

std::shared_ptr<KCComboBoxView> KCComboBoxView::create() {
    const gfx::Rect application = applicationFrame();
    return create(gfx::Rect(0, 0, application.width(), kDefaultHeight), application.height() - kDefaultHeight);
}

KCComboBoxView::KCComboBoxView(const gfx::Rect& frame, double maxHeight) : ui::View(frame), maxHeight_(maxHeight) {
    setClipsToBounds(true);
    setBackgroundColor(gfx::Color::clearColor());
}

KCComboBoxView::~KCComboBoxView() = default;

std::shared_ptr<KCComboBoxView> KCComboBoxView::self() {
    return std::static_pointer_cast<KCComboBoxView>(shared_from_this());
}

// Built at the first call from the box's bounds at that moment. The box must still have its closed
// height then, since hideList later shrinks it to this button's height.
const std::shared_ptr<ui::Button>& KCComboBoxView::toolBarButton() {
    if (!toolBarButton_) {
        toolBarButton_ = ui::Button::create(bounds());
        toolBarButton_->setBackgroundColor(gfx::Color::clearColor());
        const auto skin = KCResManager::sharedInstance();
        toolBarButton_->setBackgroundImage(skin->imageForKey(buttonImage_), ui::ControlStateNormal);
        toolBarButton_->setBackgroundImage(skin->imageForKey(buttonImageHighlighted_), ui::ControlStateHighlighted);
        toolBarButton_->setTitleColor(gfx::Color::white(0.6), ui::ControlStateNormal);
        toolBarButton_->titleLabel()->setFont(gfx::Font::systemFont(15));
        toolBarButton_->titleLabel()->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        // A shared pointer captured here would let the box and its button keep each other alive.
        toolBarButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { toolBarButtonClicked(); });
    }
    return toolBarButton_;
}

const std::shared_ptr<ui::ImageView>& KCComboBoxView::buttonArrow() {
    if (!buttonArrow_) {
        // The application's own arrow, else the skin's.
        gfx::ImagePtr image = KCResManager::bundleImageNamed("lbs_drop_down");
        if (!image) {
            image = KCResManager::sharedInstance()->imageForKey("lbs_drop_down");
        }
        // Without a picture the arrow's own height centres it: in a button 40 high, y is (40 - 7)
        // / 2 = 16.5, which adaptiveButtonArrow rounds to 17.
        const double imageHeight = image ? image->size().height : kArrowHeight;
        buttonArrow_ = ui::ImageView::create(
            gfx::Rect(0, (toolBarButton()->frame().height() - imageHeight) / 2, kArrowWidth, kArrowHeight));
        buttonArrow_->setImage(image);
    }
    return buttonArrow_;
}

const std::shared_ptr<ui::TableView>& KCComboBoxView::listTable() {
    // A changed list gets a whole new table, because the height depends on the number of items.
    // Callers must therefore fetch the table through this method and not keep one across
    // insertions.
    if (!listTable_ || isDataChange_) {
        isDataChange_ = false;
        // With rows of 40 and a limit of 420, three items make a table of 120, while twenty would
        // need 800 and get 420, the rest being reached by scrolling.
        const double height = std::min(static_cast<double>(listItems_.size()) * cellHeigth_, maxHeight_);
        listTable_ = ui::TableView::create(gfx::Rect(0, 0, frame().width(), height));
        const auto skin = KCResManager::sharedInstance();
        listTable_->setBackgroundColor(
            skin->colorForKey("lbsFilterTopBarListBgColor").value_or(gfx::Color::whiteColor()));
        listTable_->setSeparatorColor(
            skin->colorForKey("lbsFilterTopBarListSeparatorBgColor").value_or(gfx::Color::white(0.85)));
        listTable_->setClipsToBounds(true);
        listTable_->setDelegate(self());
        listTable_->setDataSource(self());
        listTable_->reloadData();
    }
    return listTable_;
}

// The holder sits right under the button and clips, so a table placed above its top edge is
// invisible and seems to come out from behind the button.
const ui::ViewPtr& KCComboBoxView::listTableBackgroundView() {
    const auto& table = listTable();
    if (!listTableBackgroundView_) {
        const gfx::Rect button = toolBarButton()->frame();
        listTableBackgroundView_ =
            ui::View::create(gfx::Rect(button.x(), button.maxY(), table->frame().width(), table->frame().height()));
        listTableBackgroundView_->setBackgroundColor(gfx::Color::clearColor());
        listTableBackgroundView_->setClipsToBounds(true);
        listTableBackgroundView_->setUserInteractionEnabled(true);
    }
    // The holder outlives the tables, so it takes the current table's size at each call; otherwise
    // a longer list would be cut at the old height.
    gfx::Rect holder = listTableBackgroundView_->frame();
    holder.size = table->frame().size;
    listTableBackgroundView_->setFrame(holder);
    return listTableBackgroundView_;
}

// Refuses a null item, and any item while the list is open, so the table on show is not replaced
// under the user. The first item put into an empty box also becomes the button's title.
bool KCComboBoxView::insertItem(const KCComboBoxItemPtr& item, int32_t index) {
    if (!item || isListShowed_) {
        return false;
    }
    if (listItems_.empty()) {
        showTitle(item->title());
    }
    isDataChange_ = true;
    // A negative index appends and one past the end is brought back to it: with three items, both
    // -1 and 9 insert at 3.
    const auto at = index < 0 ? listItems_.size() : std::min(static_cast<size_t>(index), listItems_.size());
    listItems_.insert(listItems_.begin() + static_cast<std::ptrdiff_t>(at), item);
    return true;
}

bool KCComboBoxView::insertItem(const KCComboBoxItemPtr& item) {
    return insertItem(item, static_cast<int32_t>(listItems_.size()));
}

bool KCComboBoxView::insertItemWithTitle(const std::string& title) {
    return insertItem(KCComboBoxItem::createItemWithTitle(title));
}

bool KCComboBoxView::insertItemWithTitle(const std::string& title, int32_t index) {
    return insertItem(KCComboBoxItem::createItemWithTitle(title), index);
}

bool KCComboBoxView::resetItems(const std::vector<KCComboBoxItemPtr>& items) {
    listItems_.clear();
    std::copy_if(items.begin(), items.end(), std::back_inserter(listItems_), [](const auto& item) { return item; });
    if (!listItems_.empty()) {
        showTitle(listItems_.front()->title());
    }
    return true;
}

// Changes the button's title only: no choice is stored and the delegate is not told. An index
// outside the list returns false and leaves the title alone.
bool KCComboBoxView::setSelectedItem(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= listItems_.size()) {
        return false;
    }
    showTitle(listItems_[static_cast<size_t>(index)]->title());
    return true;
}

void KCComboBoxView::showTitle(const std::string& title) {
    // The title is set before the arrow is placed, because adaptiveButtonArrow measures the
    // button's current title.
    toolBarButton()->setTitle(title, ui::ControlStateNormal);
    adaptiveButtonArrow();
    toolBarButton()->addSubview(buttonArrow());
}

void KCComboBoxView::adaptiveButtonArrow() {
    const auto& button = toolBarButton();
    const std::string title = button->currentTitle().value_or("");
    const double titleWidth = std::min(gfx::TextMeasure::sizeOfLine(title, button->titleLabel()->font()).width,
                                       button->frame().width());
    gfx::Rect arrow = buttonArrow()->frame();
    // This is where a centred title ends: in a button 200 wide, a title of 80 runs from 60 to 140,
    // and (200 + 80) / 2 = 140.
    arrow.origin.x = (button->frame().width() + titleWidth) / 2;
    buttonArrow_->setFrame(gfx::Rect(std::round(arrow.x()), std::round(arrow.y()), std::round(arrow.width()),
                                     std::round(arrow.height())));
}

void KCComboBoxView::pointArrow(bool up) {
    buttonArrow()->setTransform(up ? gfx::AffineTransform::makeRotation(std::numbers::pi)
                                   : gfx::AffineTransform());
}

void KCComboBoxView::toolBarButtonClicked() {
    bringSubviewToFront(toolBarButton());
    // Passing the present state asks for the opposite one, so each tap toggles the list.
    showOrHideList(isListShowed_, animated_);
}

// The first argument is the state the list is in, not the one wanted: false opens it and true
// closes it. A call that names the wrong state, or comes during a slide, does nothing.
void KCComboBoxView::showOrHideList(bool shown, bool animated) {
    if (isListAnimating_ || isListShowed_ != shown) {
        return;
    }
    // Set before showList and hideList tell the delegate, so a delegate that calls back into this
    // method is turned away.
    isListAnimating_ = true;
    const auto& table = listTable();
    const double height = table->frame().height();
    const auto placeTable = [table](double y) {
        gfx::Rect frame = table->frame();
        frame.origin = gfx::Point(0, y);
        table->setFrame(frame);
    };
    // The end of the slide may come after the box is gone, so its handler holds the box weakly.
    const std::weak_ptr<KCComboBoxView> weak = self();
    if (shown) {
        if (animated) {
            placeTable(0);
            ui::View::animate(
                kAnimationDuration, 0, ui::AnimationOptionCurveEaseIn,
                [&] {
                    placeTable(-height);
                    pointArrow(false);
                },
                // Any end of the slide, finished or cut short, closes the list for good.
                [weak](bool) {
                    if (const auto box = weak.lock()) {
                        box->finishAnimation(true);
                    }
                });
        } else {
            placeTable(-height);
            pointArrow(false);
            finishAnimation(true);
        }
    } else {
        // The box has to grow and the table has to be in its holder before the slide, or there
        // would be nothing visible to move.
        showList();
        if (animated) {
            // The slide needs its starting place set outside the animation: a table 120 high
            // starts at -120, wholly above the holder, and moves to 0.
            placeTable(-height);
            ui::View::animate(
                kAnimationDuration, 0, ui::AnimationOptionCurveEaseIn,
                [&] {
                    placeTable(0);
                    pointArrow(true);
                },
                [weak](bool) {
                    if (const auto box = weak.lock()) {
                        box->finishAnimation(false);
                    }
                });
        } else {
            placeTable(0);
            pointArrow(true);
            finishAnimation(false);
        }
    }
    // Flipped when the slide starts, not when it ends. During a closing slide insertItem therefore
    // accepts items again, while isListAnimating_ still blocks a new toggle.
    isListShowed_ = !shown;
}

// When closing, the list is taken down before the flag is cleared, so a delegate told of the
// closing cannot reopen the list from within that call.
void KCComboBoxView::finishAnimation(bool closing) {
    if (closing) {
        hideList();
    }
    isListAnimating_ = false;
}

void KCComboBoxView::showList() {
    const ui::ViewPtr& holder = listTableBackgroundView();
    gfx::Rect grown = frame();
    // The box clips its subviews, so without this the list would be cut off: a button of 40 and a
    // holder of 120 make a box of 160.
    grown.size.height = toolBarButton()->frame().height() + holder->frame().height();
    setFrame(grown);
    addSubview(holder);
    // Done at every opening, since hideList took the table out and listTable may have built a new
    // one since.
    holder->addSubview(listTable());
    toolBarButton()->setHighlighted(true);
    pointArrow(true);
    // Told last, when the box already has its open size, but before the slide has run.
    if (const auto delegate = delegate_.lock()) {
        delegate->comboBoxList(*this, true);
    }
}

void KCComboBoxView::hideList() {
    // Uses the member and not listTable(), which after an insertion during the closing slide would
    // build a new table and leave the old one in the holder.
    if (listTable_) {
        listTable_->removeFromSuperview();
    }
    if (listTableBackgroundView_) {
        listTableBackgroundView_->removeFromSuperview();
    }
    gfx::Rect shrunk = frame();
    // Gives back the space below the button, so the closed box no longer covers what lies under
    // it.
    shrunk.size.height = toolBarButton()->frame().height();
    setFrame(shrunk);
    toolBarButton()->setHighlighted(false);
    pointArrow(false);
    if (const auto delegate = delegate_.lock()) {
        delegate->comboBoxList(*this, false);
    }
}

void KCComboBoxView::changeButtonImage(const std::string& key) {
    if (key.empty()) {
        return;
    }
    // The key is stored before toolBarButton is called, so a button built by that very call
    // already uses it. An empty key keeps the present picture.
    buttonImage_ = key;
    toolBarButton()->setBackgroundImage(KCResManager::sharedInstance()->imageForKey(key), ui::ControlStateNormal);
}

void KCComboBoxView::changeButtonImageHighlighted(const std::string& key) {
    if (key.empty()) {
        return;
    }
    buttonImageHighlighted_ = key;
    toolBarButton()->setBackgroundImage(KCResManager::sharedInstance()->imageForKey(key), ui::ControlStateHighlighted);
}

int KCComboBoxView::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(listItems_.size());
}

std::optional<double> KCComboBoxView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return cellHeigth_;
}

ui::TableViewCellPtr KCComboBoxView::cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    ui::TableViewCellPtr cell = tableView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier));
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, std::string(kCellIdentifier));
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->textLabel()->setTextAlignment(gfx::TextAlignment::Center);
        cell->textLabel()->setTextColor(gfx::Color::white(112.0 / 255));
        cell->textLabel()->setFont(listFont());
    }
    const auto row = static_cast<size_t>(indexPath.row);
    // Set outside the block above because a recycled cell still carries another row's title. A row
    // past the end of the list gets an empty text.
    cell->textLabel()->setText(row < listItems_.size() ? listItems_[row]->title() : std::string());
    return cell;
}

void KCComboBoxView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (row >= listItems_.size()) {
        return;
    }
    // A pointer of its own keeps the item alive if the delegate changes the list during the call
    // below.
    const KCComboBoxItemPtr item = listItems_[row];
    toolBarButton()->setTitle(item->title(), ui::ControlStateNormal);
    adaptiveButtonArrow();
    // The delegate may drop the box while it hears of the choice.
    const auto keep = self();
    if (const auto delegate = delegate_.lock()) {
        delegate->didSelectComboBoxWithItem(item);
    }
    // Closing comes after the delegate has heard of the choice; if the delegate has closed the
    // list itself, this call does nothing.
    showOrHideList(true, true);
}
