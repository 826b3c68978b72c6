#pragma once
// The bottom bars of the address-book screens: starting a sync (with the keep-heads mark and, while an earlier
// sync's data is kept, its delete button), searching friends from the match declaration (with the skip button
// during registration), going on from the sync results, and importing the marked contacts.
//
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/KNBottomBaseView.h"
#include "KNClasses/Floors/Components/Widgets/KNMarkControl.h"

#include <memory>
#include <string>

// "开始同步" with the mark "取代通讯录中现有的头像图片", which a tap turns over; "删除同步数据" beside it while an
// earlier sync's data is kept. No button shows until suiteForSyncData.
class KNSyncStartBottomView : public KNBottomBaseView {
public:
    static constexpr double kAnimationDuration = 0.2;
    static std::shared_ptr<KNSyncStartBottomView> create(const gfx::Rect& frame);
    explicit KNSyncStartBottomView(const gfx::Rect& frame);
    void suiteForSyncData(bool haveSyncedData);
    // The data was deleted: both buttons fade out, the sync button comes back centred.
    void animateForDelete();
    void markAction();
    const std::shared_ptr<KNMarkControl>& markCtl() const { return markCtl_; }
    const ui::ButtonPtr& syncBtn() const { return syncBtn_; }
    const ui::ButtonPtr& deleteBtn() const { return deleteBtn_; }

private:
    gfx::Rect centredFrame() const;

    std::shared_ptr<KNMarkControl> markCtl_;
    ui::ButtonPtr syncBtn_;
    ui::ButtonPtr deleteBtn_;
};

// "搜索好友" of the match declaration.
class KNMatchDeclareBottomView : public KNBottomBaseView {
public:
    static std::shared_ptr<KNMatchDeclareBottomView> create(const gfx::Rect& frame);
    explicit KNMatchDeclareBottomView(const gfx::Rect& frame);
    const ui::ButtonPtr& searchBtn() const { return searchBtn_; }

private:
    ui::ButtonPtr searchBtn_;
};

// The match declaration during registration: "跳过此步，随便看看" under the search button.
class KNMatchDeclareForUnregBottomView : public KNMatchDeclareBottomView {
public:
    static std::shared_ptr<KNMatchDeclareForUnregBottomView> create(const gfx::Rect& frame);
    explicit KNMatchDeclareForUnregBottomView(const gfx::Rect& frame);
    const ui::ButtonPtr& lookBtn() const { return lookBtn_; }

private:
    ui::ButtonPtr lookBtn_;
};

// The one button of the sync results, titled by the host.
class KNSyncUpdateBottomView : public KNBottomBaseView {
public:
    static std::shared_ptr<KNSyncUpdateBottomView> create(const gfx::Rect& frame, const std::string& btnTitle);
    KNSyncUpdateBottomView(const gfx::Rect& frame, const std::string& btnTitle);
    const ui::ButtonPtr& nextBtn() const { return nextBtn_; }

private:
    ui::ButtonPtr nextBtn_;
};

// "全选" and "导入" of the contact import: import is off until something is marked (or the host turns it on).
class KNSyncInsertBottomView : public KNBottomBaseView {
public:
    static std::shared_ptr<KNSyncInsertBottomView> create(const gfx::Rect& frame);
    explicit KNSyncInsertBottomView(const gfx::Rect& frame);
    void resetForMarkChange(bool noneMarked) override;
    const std::shared_ptr<KNMarkControl>& markCtl() const { return markCtl_; }
    const ui::ButtonPtr& importBtn() const { return importBtn_; }

private:
    std::shared_ptr<KNMarkControl> markCtl_;
    ui::ButtonPtr importBtn_;
};
