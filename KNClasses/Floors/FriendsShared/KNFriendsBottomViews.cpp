/*
 * Builds the button bars of the address-book screens. The constructors create the controls and
 * place them by fixed offsets, and the accessors hand the buttons out; the only tap action
 * attached here is the one on the start bar's mark. That bar alone is laid out again later:
 * suiteForSyncData chooses between two buttons side by side and a single centred one, and
 * animateForDelete leads from the first layout to the second.
 */
#include "KNClasses/Floors/FriendsShared/KNFriendsBottomViews.h"

#include "platform/base/WeakCallback.h"

// --- Starting a sync

std::shared_ptr<KNSyncStartBottomView> KNSyncStartBottomView::create(const gfx::Rect& frame) {
    // The mark's tap is attached only here, so a bar made by the constructor alone has no action
    // on its mark.
    auto bar = std::make_shared<KNSyncStartBottomView>(frame);
    // The action holds the bar weakly, which needs the bar owned first.
    bar->markCtl_->addTarget(
        bar.get(), ui::ControlEventTouchUpInside,
        base::bindWeak(bar.get(), [](KNSyncStartBottomView& self, ui::Control&) { self.markAction(); }));
    return bar;
}

KNSyncStartBottomView::KNSyncStartBottomView(const gfx::Rect& frame) : KNBottomBaseView(frame) {
    markCtl_ = KNMarkControl::create({62, 13, 196, 27}, "取代通讯录中现有的头像图片");
    addSubview(markCtl_);
    // Both buttons start with an empty frame and outside the bar; suiteForSyncData places and adds
    // them.
    syncBtn_ = blueCustomButtonWithFrame({}, "开始同步");
    deleteBtn_ = whiteCustomButtonWithFrame({}, "删除同步数据");
}

gfx::Rect KNSyncStartBottomView::centredFrame() const {
    return {(bounds().width() - kCentredWidth) / 2, 51, kCentredWidth, kButtonHeight};
}

void KNSyncStartBottomView::suiteForSyncData(bool haveSyncedData) {
    if (haveSyncedData) {
        deleteBtn_->setFrame({7, 51, 147, kButtonHeight});
        addSubview(deleteBtn_);
        // The delete button ends at 7 + 147 = 154, so this one starts at 165 and ends at 312.
        syncBtn_->setFrame({deleteBtn_->frame().maxX() + 11, 51, 147, kButtonHeight});
    } else {
        syncBtn_->setFrame(centredFrame());
    }
    addSubview(syncBtn_);
}

// Runs in two steps of 0.2 each. The sync button is moved between them, while its alpha is 0, so
// the jump is not seen. The delete button stays in the bar at alpha 0.
void KNSyncStartBottomView::animateForDelete() {
    ui::View::animate(kAnimationDuration,
                      base::bindWeak(this,
                                     [](KNSyncStartBottomView& bar) {
                                         bar.syncBtn_->setAlpha(0);
                                         bar.deleteBtn_->setAlpha(0);
                                     }),
                      base::bindWeak(this, [](KNSyncStartBottomView& bar, bool finished) {
                          if (!finished) {
                              return;
                          }
                          bar.syncBtn_->setFrame(bar.centredFrame());
                          ui::View::animate(kAnimationDuration, base::bindWeak(&bar, [](KNSyncStartBottomView& again) {
                                                again.syncBtn_->setAlpha(1);
                                            }));
                      }));
}

void KNSyncStartBottomView::markAction() {
    markCtl_->setIsMarked(!markCtl_->isMarked());
}

// --- The match declaration

std::shared_ptr<KNMatchDeclareBottomView> KNMatchDeclareBottomView::create(const gfx::Rect& frame) {
    return std::make_shared<KNMatchDeclareBottomView>(frame);
}

KNMatchDeclareBottomView::KNMatchDeclareBottomView(const gfx::Rect& frame) : KNBottomBaseView(frame) {
    searchBtn_ = blueCustomButtonWithFrame({centredButtonX(), 10, kCentredWidth, kButtonHeight}, "搜索好友");
    addSubview(searchBtn_);
}

std::shared_ptr<KNMatchDeclareForUnregBottomView> KNMatchDeclareForUnregBottomView::create(const gfx::Rect& frame) {
    return std::make_shared<KNMatchDeclareForUnregBottomView>(frame);
}

KNMatchDeclareForUnregBottomView::KNMatchDeclareForUnregBottomView(const gfx::Rect& frame)
    : KNMatchDeclareBottomView(frame) {
    // The base constructor has already placed the search button, so its frame can be read: this
    // one starts at 10 + kButtonHeight + 3.
    lookBtn_ = whiteCustomButtonWithFrame(
        {centredButtonX(), searchBtn()->frame().maxY() + 3, kCentredWidth, kButtonHeight}, "跳过此步，随便看看");
    addSubview(lookBtn_);
}

// --- Sync results and import

std::shared_ptr<KNSyncUpdateBottomView> KNSyncUpdateBottomView::create(const gfx::Rect& frame,
                                                                       const std::string& btnTitle) {
    return std::make_shared<KNSyncUpdateBottomView>(frame, btnTitle);
}

KNSyncUpdateBottomView::KNSyncUpdateBottomView(const gfx::Rect& frame, const std::string& btnTitle)
    : KNBottomBaseView(frame) {
    nextBtn_ = blueCustomButtonWithFrame({centredButtonX(), 17, kCentredWidth, kButtonHeight}, btnTitle);
    addSubview(nextBtn_);
}

std::shared_ptr<KNSyncInsertBottomView> KNSyncInsertBottomView::create(const gfx::Rect& frame) {
    return std::make_shared<KNSyncInsertBottomView>(frame);
}

KNSyncInsertBottomView::KNSyncInsertBottomView(const gfx::Rect& frame) : KNBottomBaseView(frame) {
    // The frame is fixed, and its middle, 132 + 56 / 2 = 160, is the centre of a bar 320 wide.
    markCtl_ = KNMarkControl::create({132, 13, 56, 27}, "全选");
    addSubview(markCtl_);
    // Placed from the bottom edge: in a frame 100 high it ends at 89, whatever the button height.
    importBtn_ = blueCustomButtonWithFrame(
        {centredButtonX(), frame.height() - kButtonHeight - 11, kCentredWidth, kButtonHeight}, "导入");
    importBtn_->setEnabled(false);
    addSubview(importBtn_);
}

void KNSyncInsertBottomView::resetForMarkChange(bool noneMarked) {
    // The argument is turned round: true means nothing is marked and switches import off.
    importBtn_->setEnabled(!noneMarked);
}
