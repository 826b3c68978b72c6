/*
 * Builds two kinds of bar on a common base that supplies the shadow, the background and the title:
 * one with a pair of drop-down boxes, one with a row of buttons of which one is selected. Each is
 * made through its create function, which first lets a shared pointer own the bar and then adds
 * the controls over the background. Events travel from a box or button to the bar, which updates
 * its own state or filters them, and then to a weakly held delegate. Buttons are tied to their
 * entries by tag, the tag base plus the position in items_.
 */
#include "KNClasses/Places/KNNNearByToolbars.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"

namespace {

// Taken off the screen's height to limit how tall the boxes may become: a screen of 480 gives 460.
constexpr double kBarStatusBarHeight = 20;
constexpr double kButtonOverlap = 4;
constexpr double kButtonSideMargin = 7.5;
// Both side margins plus one overlap, 2 * 7.5 + 4, so the row ends as far from the right edge as
// it starts from the left.
constexpr double kButtonsInset = 19;

// The entries of a page's array: a title and the data handed back, for dictionaries only.
std::vector<KCComboBoxItemPtr> comboItemsOf(const base::Value& entries) {
    // Skipped entries leave no gap, so positions here can differ from the page's: a dictionary, a
    // text and a dictionary give two items, at 0 and 1. addItems below keeps the original
    // positions instead.
    std::vector<KCComboBoxItemPtr> items;
    for (const base::Value& entry : entries.asArray()) {
        if (!entry.isDictionary()) {
            continue;
        }
        // Item data that is not a dictionary is passed on as absent, while the item itself stays
        // in the list.
        const base::Value& info = entry.find("itemInfo");
        items.push_back(KCComboBoxItem::createItemWithTitle(
            std::string(entry.find("title").asString().value_or("")),
            info.isDictionary() ? std::optional<base::Dictionary>(info.asDictionary()) : std::nullopt));
    }
    return items;
}

} // namespace

KNNNearByToolbarBase::KNNNearByToolbarBase(const gfx::Rect& frame) : ui::View(frame) {}

// The background goes in first, so that the title and the controls added later by the create
// functions lie above it.
void KNNNearByToolbarBase::buildBar(const std::string& title) {
    setBackgroundColor(gfx::Color::clearColor());
    setAlpha(1);
    layer()->setShadowOffset(gfx::Size(0, 1));
    layer()->setShadowColor(gfx::Color::white(0.5));
    layer()->setShadowOpacity(0.8);
    addSubview(background());
    topTitleBarLabel()->setText(title);
    addSubview(topTitleBarLabel());
}

const ui::ViewPtr& KNNNearByToolbarBase::background() {
    if (!background_) {
        // Sized once from the bar's frame at the first call; later calls return the same view
        // without measuring again.
        background_ = ui::View::create(gfx::Rect(0, 0, frame().width(), frame().height()));
        background_->setBackgroundColor(
            KCResManager::sharedInstance()->colorForKey("lbsFilterTopBarBgColor").value_or(gfx::Color::white(0.96)));
        background_->setAlpha(1);
    }
    return background_;
}

const std::shared_ptr<ui::Label>& KNNNearByToolbarBase::topTitleBarLabel() {
    if (!topTitleBarLabel_) {
        topTitleBarLabel_ = ui::Label::create(gfx::Rect(0, 0, frame().width(), frame().height() * kTitleHeightRatio));
        topTitleBarLabel_->setTextAlignment(gfx::TextAlignment::Center);
        topTitleBarLabel_->setTextColor(gfx::Color::rgb255(40, 135, 214));
        // The system font of the same size stands in where the named face is not installed.
        topTitleBarLabel_->setFont(
            gfx::Font::fontWithName("STHeitiSC-Medium", 12).value_or(gfx::Font::systemFont(12)));
        topTitleBarLabel_->setBackgroundColor(KCResManager::sharedInstance()
                                                  ->colorForKey("lbsFilterTopBarLabelBgColor")
                                                  .value_or(gfx::Color::clearColor()));
        topTitleBarLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
    }
    return topTitleBarLabel_;
}

std::shared_ptr<KNNNearByFilterToolbar> KNNNearByFilterToolbar::create(const gfx::Rect& frame,
                                                                        const std::string& title,
                                                                        const base::Value& leftItems,
                                                                        const base::Value& rightItems) {
    auto bar = std::make_shared<KNNNearByFilterToolbar>(frame);
    // Before the boxes, since the background would otherwise cover them.
    bar->buildBar(title);
    bar->addSubview(bar->leftComboBox());
    bar->addSubview(bar->rightComboBox());
    // The getters called just above have created both boxes, so the members can be used directly
    // from here on.
    bar->leftComboBox_->resetItems(comboItemsOf(leftItems));
    bar->rightComboBox_->resetItems(comboItemsOf(rightItems));
    return bar;
}

// A caller may still hold a box obtained from the getters, so each is detached from the bar that
// is going away. The members are used rather than the getters, which would create a missing box
// and call shared_from_this(), impossible during destruction.
KNNNearByFilterToolbar::~KNNNearByFilterToolbar() {
    for (const auto& box : {leftComboBox_, rightComboBox_}) {
        if (box) {
            box->setDelegate({});
        }
    }
}

const std::shared_ptr<KCComboBoxView>& KNNNearByFilterToolbar::leftComboBox() {
    if (!leftComboBox_) {
        const double width = frame().width();
        const double height = frame().height();
        // On a bar 320 wide the left box starts at 10 and is 150 + 2 = 152 wide. The right one
        // then runs from 160, the middle of the bar, to 312.
        leftComboBox_ = KCComboBoxView::create(gfx::Rect(width * 0.03125, height * kControlsTopRatio,
                                                         width * 0.46875 + 2, height * kControlsHeightRatio),
                                               gfx::Screen::bounds().height() - kBarStatusBarHeight);
        leftComboBox_->setCellHeigth(1.5 * leftComboBox_->frame().height());
        leftComboBox_->setDelegate(std::static_pointer_cast<KNNNearByFilterToolbar>(shared_from_this()));
        leftComboBox_->changeButtonImage("lbs_tabbar_btn_left");
        leftComboBox_->changeButtonImageHighlighted("lbs_tabbar_btn_left_hl");
    }
    return leftComboBox_;
}

const std::shared_ptr<KCComboBoxView>& KNNNearByFilterToolbar::rightComboBox() {
    if (!rightComboBox_) {
        // Asking for the left box creates it if needed, so the right one can be requested first,
        // and leftComboBox_ is set when its maximum height is read below.
        const gfx::Rect left = leftComboBox()->frame();
        // The two buttons overlap by two points.
        rightComboBox_ = KCComboBoxView::create(gfx::Rect(left.x() + left.width() - 2, left.y(), left.width(),
                                                          left.height()),
                                                leftComboBox_->maxHeight());
        rightComboBox_->setCellHeigth(1.5 * rightComboBox_->frame().height());
        rightComboBox_->setDelegate(std::static_pointer_cast<KNNNearByFilterToolbar>(shared_from_this()));
        rightComboBox_->changeButtonImage("lbs_tabbar_btn_right");
        rightComboBox_->changeButtonImageHighlighted("lbs_tabbar_btn_right_hl");
    }
    return rightComboBox_;
}

void KNNNearByFilterToolbar::hideAllComboBox() {
    leftComboBox()->showOrHideList(true, true);
    rightComboBox()->showOrHideList(true, true);
}

void KNNNearByFilterToolbar::setSelectedItem(int32_t left, int32_t right) {
    (void)leftComboBox()->setSelectedItem(left);
    (void)rightComboBox()->setSelectedItem(right);
}

void KNNNearByFilterToolbar::setMaxHeight(double left, double right) {
    leftComboBox()->setMaxHeight(left);
    rightComboBox()->setMaxHeight(right);
}

// Tells the delegate about a box only while the other list is closed. Going from left to right,
// the opening of the right closes the left and is not passed on; if the left reports its closing
// while the right shows, that is held back as well. The page thus hears one opening at the start
// and one closing at the end.
void KNNNearByFilterToolbar::comboBoxList(KCComboBoxView& box, bool isOpend) {
    // Picked by address: whatever is not the left box counts as the right one. Both must exist by
    // now, which create ensures.
    KCComboBoxView& other = &box == leftComboBox_.get() ? *rightComboBox_ : *leftComboBox_;
    if (other.isListShowed()) {
        // Moving from one list to the other: the page still has a list open throughout.
        if (isOpend) {
            other.showOrHideList(true, true);
        }
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->comboBoxList(box, isOpend);
    }
}

// The delegate gets the item but not the box it came from, so the two sides can be told apart only
// by the item's own data.
void KNNNearByFilterToolbar::didSelectComboBoxWithItem(const KCComboBoxItemPtr& item) {
    if (const auto delegate = delegate_.lock()) {
        delegate->didSelectComboBoxWithItem(item);
    }
}

std::shared_ptr<KNNNearBySelectedToolbar> KNNNearBySelectedToolbar::create(const gfx::Rect& frame,
                                                                            const std::string& title,
                                                                            const base::Value& items) {
    auto bar = std::make_shared<KNNNearBySelectedToolbar>(frame);
    bar->buildBar(title);
    bar->items_ = items.asArray().toArray();
    // Must be -1 when addItems runs, as that is how it recognises the first button to select.
    bar->selectedButton_ = -1;
    bar->addItems();
    return bar;
}

// Null when no button has that tag, as for an entry that was no dictionary; markButton relies on
// this to ignore such positions.
std::shared_ptr<ui::Button> KNNNearBySelectedToolbar::buttonAt(int32_t index) {
    return std::dynamic_pointer_cast<ui::Button>(viewWithTag(kButtonTagBase + index));
}

void KNNNearBySelectedToolbar::markButton(int32_t index, bool selected) {
    if (const auto button = buttonAt(index)) {
        button->setBackgroundImage(
            KCResManager::sharedInstance()->imageForKey(selected ? "lbs_tabbar_btn_hl" : "lbs_tabbar_btn"),
            ui::ControlStateNormal);
    }
}

void KNNNearBySelectedToolbar::addItems() {
    const size_t count = items_.size();
    // Also keeps the division by the count below away from zero.
    if (count == 0) {
        return;
    }
    const double width = frame().width();
    const double height = frame().height();
    // With three entries on a width of 320 the step is 301 / 3 = 100.33. The buttons start at 7.5,
    // 107.83 and 208.17, are 104.33 wide so that neighbours overlap by 4, and the last ends at
    // 312.5.
    const double step = (width - kButtonsInset) / static_cast<double>(count);
    for (size_t i = 0; i < count; ++i) {
        const base::Value& entry = items_[i];
        // Only dictionaries get a button; the others keep their places empty.
        if (!entry.isDictionary()) {
            continue;
        }
        auto button = ui::Button::create(gfx::Rect(static_cast<double>(i) * step + kButtonSideMargin,
                                                   height * kControlsTopRatio, step + kButtonOverlap,
                                                   height * kControlsHeightRatio));
        button->setBackgroundImage(KCResManager::sharedInstance()->imageForKey("lbs_tabbar_btn"),
                                   ui::ControlStateNormal);
        button->titleLabel()->setFont(gfx::Font::systemFont(15));
        button->setTitleColor(gfx::Color::white(0.6), ui::ControlStateNormal);
        button->setTitle(std::string(entry.find("title").asString().value_or("default")), ui::ControlStateNormal);
        // The position in items_, counting skipped entries, which lets buttonClicked find the
        // right entry again.
        button->setTag(kButtonTagBase + static_cast<int>(i));
        button->addTarget(this, ui::ControlEventTouchUpInside,
                          [this](ui::Control& control) { buttonClicked(static_cast<ui::Button&>(control)); });
        addSubview(button);
        // The first entry that gets a button is selected, not necessarily entry 0: a text followed
        // by two dictionaries selects 1. The delegate is not told of this initial choice.
        if (selectedButton_ == -1) {
            selectedButton_ = static_cast<int32_t>(i);
            markButton(selectedButton_, true);
        }
    }
}

// Selects from code: the pictures and selectedButton_ change but the delegate is not called,
// unlike a tap. The old button is cleared first, so choosing the current one again leaves it
// highlighted.
void KNNNearBySelectedToolbar::changeSelectedButton(int32_t index) {
    markButton(selectedButton_, false);
    if (buttonAt(index)) {
        markButton(index, true);
        selectedButton_ = index;
    }
}

void KNNNearBySelectedToolbar::buttonClicked(ui::Button& button) {
    markButton(selectedButton_, false);
    const int32_t index = button.tag() - kButtonTagBase;
    // Stays null if the tag leads outside items_; the delegate is called all the same.
    base::Value itemInfo;
    if (index >= 0 && static_cast<size_t>(index) < items_.size()) {
        itemInfo = items_[static_cast<size_t>(index)].find("itemInfo");
    }
    // Set before the delegate is called, so that it already finds the new selection if it asks the
    // bar or changes it. Tapping the selected button again reports it once more.
    selectedButton_ = index;
    button.setBackgroundImage(KCResManager::sharedInstance()->imageForKey("lbs_tabbar_btn_hl"), ui::ControlStateNormal);
    if (const auto delegate = delegate_.lock()) {
        delegate->toolbarClicked(itemInfo);
    }
}
