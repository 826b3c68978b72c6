/*
 * Lays out token buttons in rows with a text field after them, and runs the two-step deletion of a
 * token. myPairArray_ holds the tokens; changeIt first carries out a pending deletion, then
 * rebuilds myButtonArray_ from it, so button tags, both vectors and selected_ share one index. A
 * tap or a backspace leads to deleteButton, which selects a token and marks the text field with
 * kSelectionTag; the next edit, seen by shouldChangeCharactersInRange, makes changeIt erase it.
 * Changes to the tokens, their images or the left view end in changeIt, which also drops the typed
 * text and reports the size.
 */
#include "KNClasses/Floors/Publisher/KNCustomText.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {

// Only the space character is cut, not tabs or line breaks. Text of nothing but blanks has to
// return early, as substr would throw on npos. For "  an b " first is 2 and last is 5, so the 4
// characters "an b" remain.
std::string withoutBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

KNCustomText::KNCustomText(const gfx::Rect& frame) : ui::ScrollView(frame), scrollFrame_(frame) {}

// build needs shared_from_this, which works only once a shared_ptr owns the object, so it cannot
// run in the constructor. It ends in changeIt, so a living client gets its first
// customTextDidChangeSize before create returns.
std::shared_ptr<KNCustomText> KNCustomText::create(const gfx::Rect& frame, std::weak_ptr<KNCustomTextDelegate> client) {
    auto field = std::make_shared<KNCustomText>(frame);
    field->build(std::move(client));
    return field;
}

void KNCustomText::build(std::weak_ptr<KNCustomTextDelegate> client) {
    client_ = std::move(client);
    setShowsHorizontalScrollIndicator(false);
    // The limit depends on where the frame starts: on a screen 480 high with the frame at y 44 it
    // is 480 - 20 - 250 - 44 = 166.
    maxHeight_ = gfx::Screen::size().height - 20 - 250 - scrollFrame_.y();
    myTextField_ = ui::TextField::create(gfx::Rect(6, 12, kLineWidth, 28));
    myTextField_->setBackgroundColor(gfx::Color::clearColor());
    myTextField_->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
    if (auto colour = KCResManager::sharedInstance()->colorForKey("14WhiteTextView")) {
        myTextField_->setTextColor(*colour);
    }
    addSubview(myTextField_);
    std::weak_ptr<KNCustomText> weak = std::static_pointer_cast<KNCustomText>(shared_from_this());
    textChange_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::kTextFieldTextDidChangeNotification,
        base::bindWeak(weak, [](KNCustomText& field, const base::Notification&) { field.textChanged(); }));
    changeIt();
}

void KNCustomText::textChanged() {
    if (const auto client = client_.lock()) {
        client->textDidChange(*this, withoutBlanks(myTextField_->text()));
    }
}

void KNCustomText::setLeftView(std::shared_ptr<ui::View> view) {
    if (leftview_) {
        leftview_->removeFromSuperview();
    }
    leftview_ = std::move(view);
    changeIt();
}

void KNCustomText::setBackgroundView(std::shared_ptr<ui::ImageView> view) {
    if (backgroundView_) {
        backgroundView_->removeFromSuperview();
    }
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        insertSubview(backgroundView_, 0);
    }
}

void KNCustomText::setTokenImages(gfx::ImagePtr normal, gfx::ImagePtr selected) {
    btnNomalImage_ = std::move(normal);
    btnHeightImage_ = std::move(selected);
    changeIt();
}

std::optional<int64_t> KNCustomText::selectedKey() const {
    if (!selected_ || *selected_ >= myPairArray_.size()) {
        return std::nullopt;
    }
    return myPairArray_[*selected_].key;
}

// Gives the first match, or -1. Where canRepeat let the same key in twice, deleteItemWithKey
// therefore takes away only the first.
int KNCustomText::findItem(int64_t key) const {
    const auto it = std::find_if(myPairArray_.begin(), myPairArray_.end(),
                                 [key](const KeyValuePair& pair) { return pair.key == key; });
    return it == myPairArray_.end() ? -1 : static_cast<int>(it - myPairArray_.begin());
}

void KNCustomText::addItemWithKey(int64_t key, const std::string& text, bool canRepeat) {
    if (!canRepeat && findItem(key) >= 0) {
        return;
    }
    myPairArray_.push_back({key, text});
    changeIt();
}

bool KNCustomText::deleteItemWithKey(int64_t key) {
    const int index = findItem(key);
    if (index < 0) {
        return false;
    }
    // selected_ has to follow the erase: with token 3 selected, removing token 1 makes it 2, and
    // removing token 3 leaves no selection. Otherwise changeIt would highlight a neighbour.
    if (selected_ && *selected_ == static_cast<size_t>(index)) {
        selected_.reset();
    } else if (selected_ && *selected_ > static_cast<size_t>(index)) {
        --*selected_;
    }
    myPairArray_.erase(myPairArray_.begin() + index);
    changeIt();
    clearNotMatchText();
    return true;
}

// Drops whatever is typed. While tokens remain the blanks go back in, because
// shouldChangeCharactersInRange recognises a backspace at the start of the line by them.
void KNCustomText::clearNotMatchText() {
    myTextField_->setText(myPairArray_.empty() ? std::string() : std::string(kBlanks));
}

void KNCustomText::restoreSelectionButtonStat() {
    for (const auto& button : myButtonArray_) {
        button->setEnabled(true);
        button->setSelected(false);
    }
}

void KNCustomText::deleteButton(const ui::Button& button) {
    isDeleteButton_ = true;
    isShouldBeDelete_ = true;
    restoreSelectionButtonStat();
    const auto index = static_cast<size_t>(button.tag());
    if (index < myButtonArray_.size()) {
        myButtonArray_[index]->setSelected(true);
    }
    selected_ = index;
    // The line normally holds the two blanks, which is more than 1, so the deletion waits until
    // the next edit sets the flag again. Were the flag left set, a changeIt in between, such as
    // for an added token, would erase the selected one.
    if (base::text::utf16Length(myTextField_->text()) > 1) {
        isShouldBeDelete_ = false;
    }
    // The tag must be set before the focus is taken: with any other tag
    // textFieldShouldBeginEditing drops the selection and rebuilds the buttons.
    myTextField_->setTag(kSelectionTag);
    myTextField_->setText(std::string(kBlanks));
    myTextField_->becomeFirstResponder();
}

void KNCustomText::selectLast() {
    if (!myButtonArray_.empty()) {
        deleteButton(*myButtonArray_.back());
    }
}

// Two backspaces on the bare blanks remove the last token: the first finds tag 0 and text equal to
// kBlanks, so selectLast marks the token and the edit is refused; the second finds kSelectionTag
// and erases it.
bool KNCustomText::shouldChangeCharactersInRange(ui::TextField& field, base::text::Range range,
                                                 std::string_view replacement) {
    const bool backspace = replacement.empty() && range.length == 1;
    if (field.tag() == kSelectionTag) {
        // A typed character also erases the selected token and is then let into the line. A
        // backspace is used up by the token and refused, so the blanks that changeIt put back stay
        // whole.
        if (isDeleteButton_) {
            isShouldBeDelete_ = true;
            changeIt();
            isDeleteButton_ = false;
        } else {
            selectLast();
        }
        myTextField_->becomeFirstResponder();
        return !backspace;
    }
    if (backspace && field.text() == kBlanks && !myPairArray_.empty()) {
        selectLast();
        return false;
    }
    return true;
}

bool KNCustomText::textFieldShouldBeginEditing(ui::TextField& field) {
    // With kSelectionTag the focus comes from deleteButton and the selection must survive.
    // Otherwise editing starts afresh: selection and typed text go before the client is told.
    if (field.tag() != kSelectionTag) {
        restoreSelectionButtonStat();
        selected_.reset();
        changeIt();
        if (const auto client = client_.lock()) {
            client->customTextDidBeginEditing(*this);
        }
    }
    return true;
}

bool KNCustomText::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    const auto client = client_.lock();
    return client ? client->customTextShouldReturn(*this) : true;
}

void KNCustomText::changeIt() {
    // The flag is cleared first, so a client that calls back into the field from
    // customTextDidDelete does not set off a second deletion. By then the token is gone from
    // myPairArray_, but the old buttons are still in place.
    if (isShouldBeDelete_) {
        isShouldBeDelete_ = false;
        if (const auto key = selectedKey()) {
            myPairArray_.erase(myPairArray_.begin() + static_cast<long>(*selected_));
            selected_.reset();
            if (const auto client = client_.lock()) {
                client->customTextDidDelete(*key);
            }
        }
    }
    for (const auto& button : myButtonArray_) {
        button->removeFromSuperview();
    }
    myButtonArray_.clear();
    if (leftview_) {
        leftview_->removeFromSuperview();
    }

    double x = 6;
    double y = 6;
    if (!myPairArray_.empty() && leftview_) {
        x = leftview_->frame().maxX() + 6;
        addSubview(leftview_);
    }
    const gfx::Font font = gfx::Font::systemFont(13);
    auto skin = KCResManager::sharedInstance();
    std::weak_ptr<KNCustomText> weak = std::static_pointer_cast<KNCustomText>(shared_from_this());
    double lastX = x;
    double lastWidth = 0;
    double t = 15;
    for (size_t i = 0; i < myPairArray_.size(); ++i) {
        const gfx::Size size = gfx::TextMeasure::size(myPairArray_[i].value, font, gfx::Size(200, 1000));
        t = size.height;
        auto button = ui::Button::create();
        button->setTag(static_cast<int>(i));
        button->setTitle(myPairArray_[i].value, ui::ControlStateNormal);
        button->setBackgroundImage(btnNomalImage_, ui::ControlStateNormal);
        for (unsigned state : {ui::ControlStateHighlighted, ui::ControlStateSelected, ui::ControlStateDisabled}) {
            button->setBackgroundImage(btnHeightImage_, state);
        }
        skin->setButton(button.get(), "55AtFunctionFriendNameLabel", false);
        button->setSelected(selected_ && *selected_ == i);
        button->addTarget(this, ui::ControlEventTouchUpInside,
                          base::bindWeak(weak, [](KNCustomText& field, ui::Control& control) {
                              field.deleteButton(static_cast<ui::Button&>(control));
                          }));
        // Texts 60 wide give buttons of 78 with gaps of 5, at x 6, 89 and 172. The fourth would
        // start at 255, and 255 + 60 + 10 passes 300, so it wraps to x 6 and, with text at least
        // 15 high, to y 6 + 15 + 18 = 39.
        if (x + size.width + 10 >= kLineWidth) {
            x = 6;
            y += std::min(t, 15.0) + 18;
        }
        button->setFrame(gfx::Rect(x, y, size.width + 18, 30));
        lastX = x;
        lastWidth = size.width + 18;
        x += size.width + 23;
        addSubview(button);
        myButtonArray_.push_back(button);
    }
    if (myPairArray_.empty()) {
        myTextField_->setFrame(gfx::Rect(6, y + 6, kLineWidth, 28));
    } else {
        // The input line takes the rest of the last row: after a button of 78 at x 172 it starts
        // at 255 and is 45 wide. With no width left it gets a full row below.
        const double lineX = lastX + lastWidth + 5;
        if (lastX < kLineWidth && kLineWidth - lineX > 0) {
            myTextField_->setFrame(gfx::Rect(lineX, y + 6, kLineWidth - lineX, 28));
        } else {
            y += std::min(t, 15.0) + 18;
            myTextField_->setFrame(gfx::Rect(6, y, kLineWidth, 28));
        }
    }
    myTextField_->setText(std::string(kBlanks));
    myTextField_->setTag(0);
    setScrollEnabled(false);
    double height = y + 32;
    // With a limit of 166, y 138 gives a height of 170, which is capped, and the offset is still
    // 0; y 171 scrolls by 33.
    if (height >= maxHeight_) {
        height = maxHeight_;
        setScrollEnabled(true);
        setContentOffset(gfx::Point(0, std::max(0.0, y - 138)));
    }
    setFrame(gfx::Rect(scrollFrame_.x(), scrollFrame_.y(), scrollFrame_.width(), height));
    setContentSize(gfx::Size(320, y + 35));
    // Sent after every rebuild, even when the size is unchanged, and with a height 3 above the
    // frame's.
    if (const auto client = client_.lock()) {
        client->customTextDidChangeSize(*this, gfx::Size(frame().width(), frame().height() + 3));
    }
    if (backgroundView_) {
        const double backgroundHeight = y + 38 > maxHeight_ ? y + 38 : frame().height();
        backgroundView_->setFrame(gfx::Rect(0, 0, frame().width(), backgroundHeight));
    }
}
