#pragma once
// The pop-up bar of new notices: 35 points that slide up from the bottom edge with the number of notices
// waiting and a line made from the newest one. A tap opens that notice (or the message centre when several
// wait), the delete button closes the bar, and it closes itself about ten seconds after the last notice.
//
// KNMessagePopupManager owns the one bar and its status; KNNoticeAnnouncer decides, as notices arrive, whether
// the bar may show, and keeps the notices that wait for it. Main thread only.

#include "platform/base/NotificationCenter.h"
#include "platform/base/Timer.h"
#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/StyledLabel.h"
#include "platform/ui/View.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string>

class KNMessageNotifyView;

class KNMessageNotifyViewDelegate {
public:
    virtual ~KNMessageNotifyViewDelegate() = default;
    virtual void messageNotifyViewDismissing(KNMessageNotifyView& view) = 0;
    virtual void messageNotifyViewDismissed(KNMessageNotifyView& view) = 0;
};

class KNMessageNotifyView : public ui::View {
public:
    static constexpr double kHeight = 35;
    static constexpr int32_t kNotices = 0;
    static constexpr int32_t kChatMessages = 1;

    static std::shared_ptr<KNMessageNotifyView> create(const gfx::Rect& frame);
    explicit KNMessageNotifyView(const gfx::Rect& frame);

    // "count" and "message"; anything but a dictionary is ignored.
    void setData(const base::Value& data);
    void dismissAnimated(bool animated);
    // The bar's tap and its delete button.
    void touchBgAction();
    void deleteButtonAction();
    // Opens the notice's object over the main screen: a public page, a notice's web page, else its comments.
    static void jumpPageForMessageType(int32_t type, const base::Value& notice);

    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    int32_t count() const { return count_; }
    void setDelegate(std::weak_ptr<KNMessageNotifyViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::StyledLabel>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<ui::Button>& numImageView() const { return numImageView_; }
    const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<ui::Button>& backgroundView() const { return backgroundView_; }
    // The text the label shows, before markup.
    const std::string& messageText() const { return messageText_; }

private:
    void openOneNotice(int32_t type, const base::Value& notice);

    std::shared_ptr<ui::StyledLabel> messageLabel_;
    std::shared_ptr<ui::Button> numImageView_;
    std::shared_ptr<ui::Button> deleteButton_;
    std::shared_ptr<ui::Button> backgroundView_;
    std::string messageText_;
    int32_t count_ = 0;
    int32_t type_ = kNotices;
    std::weak_ptr<KNMessageNotifyViewDelegate> delegate_;
};

class KNMessagePopupManager final : public KNMessageNotifyViewDelegate,
                                    public std::enable_shared_from_this<KNMessagePopupManager> {
public:
    enum Status : int32_t { kHidden = 1, kSlidingIn = 2, kShown = 3, kSlidingOut = 4 };
    static constexpr double kDisplayDismissDelay = 10.3;
    static constexpr double kRefreshDismissDelay = 10.0;
    static constexpr double kSlideDuration = 0.3;

    // The one manager, made with its bar on first use.
    static std::shared_ptr<KNMessagePopupManager> sharedInstance();
    // Hides the bar and forgets the manager: the next sharedInstance() makes a fresh one (tests).
    static void resetForTesting();

    // Shows or refreshes the bar with the newest waiting notice and how many wait. Chat messages (type 1) are
    // the chat strip's and are ignored; so are a count below 1 and a client in the background.
    void showPopView(const base::Value& notice, int count, int32_t type);
    void hidePopView();
    // The bar's line for a notice.
    static base::Value parseDataForType(const base::Value& notice, int count, int32_t type);

    void messageNotifyViewDismissing(KNMessageNotifyView& view) override;
    void messageNotifyViewDismissed(KNMessageNotifyView& view) override;

    Status status() const { return status_; }
    const std::shared_ptr<KNMessageNotifyView>& popView() const { return popView_; }

private:
    KNMessagePopupManager() = default;
    void createPopView();
    void displayPopView();
    void dismissPopView();
    void resetDataAndStatus();
    void scheduleDismiss(double delay);

    std::shared_ptr<KNMessageNotifyView> popView_;
    Status status_ = kHidden;
    base::Timer dismissTimer_;
    base::SequenceChecker sequence_;
};

// What a fetch of the notice list leads to: the notices it filed (at start-up or for a notice over the chat
// connection) wait for the bar, which shows them unless a screen wants the whole screen
// (kKNNotifyMessagePopShow 13 until 12), the first-run pages were not seen, a splash, recording, web page or
// find-people screen is up, or the message centre is open (which reloads itself); a notice the bar cannot show only
// sounds.
class KNNoticeAnnouncer {
public:
    static KNNoticeAnnouncer& sharedInstance();
    // Observes the fetched notices, the full-screen and cache-clearing notices and the activations.
    void install();
    void uninstallForTesting();

    // Newest first.
    void noticesArrived(const base::Array& notices);
    const base::Array& waitingNotices() const { return waiting_; }
    void clearNewsData() { waiting_.clear(); }
    bool popupsOn() const { return popupsOn_; }
    void setPopupsOn(bool on);
    // Whether the bar may show the notice over what is on screen now.
    static bool mayShowBar(const base::Value& notice);

private:
    void announce(bool withSound);

    base::Array waiting_;
    bool popupsOn_ = true;
    base::ObserverToken refreshed_;
    base::ObserverToken popShow_;
    base::ObserverToken cacheCleared_;
    base::ObserverToken active_;
};
