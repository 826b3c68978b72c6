#pragma once
// The publishing tools of the hybrid pages for the native table screens (feed, comment list, homes): the
// share and collect commands, the full-screen publisher, and the comment bar laid over the screen's table with
// a cover that closes it on a tap and scrolls the table on a drag. The comment list is the docked host: its bar
// stays at the bottom; on any other host the bar shows only while a comment is written.
//
// A host keeps one instance under "KNNativePlugIn" and is its otherDelegate. A host that is no table screen
// names its table as a KNTesCommentBarHost.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/TesselPage/KNTesCommentBarHost.h"
#include "KNClasses/Floors/TesselPage/KNTesCommentBarOwner.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>

class KNPublisherViewController;

class KNNativePlugIn : public KNTesCommentBarOwner {
public:
    static constexpr std::string_view kClassName = "KNNativePlugIn";
    static constexpr std::string_view kDockedHostClass = "KNNCommentListController";
    static constexpr double kBarHeight = 307;
    static constexpr double kBigJump = 920;

    explicit KNNativePlugIn(const std::shared_ptr<ui::ViewController>& controller,
                            std::optional<base::Value> settings = std::nullopt);

    // --- Commands, as pages send them
    void publicCommand(const base::Array& arguments, const base::Dictionary& options);
    void collectNewsFeed(const base::Array& arguments, const base::Dictionary& options);

    // --- Publishers
    std::shared_ptr<KNPublisherViewController> createBigPublisher();
    void createMiniPublisher(const base::Dictionary& options);
    void resetMiniPublisher(const base::Dictionary& options);
    void setOffSetWithPublisher(bool animated);
    bool miniPublisherStatus() const { return isMiniPublisherEnabled_ && isKindOfBottomMiniPublisherController(); }
    void setMiniPublisherStatus(bool status) { isMiniPublisherEnabled_ = status; }
    bool isKindOfBottomMiniPublisherController() const;
    double currentScreenHeight() const override;

    // --- The bar's events
    void pullUpFinished() override;
    void pullDownBegin();
    void pullDownFinished() override;
    void textViewShouldBeginEditing();

    const base::Dictionary& arguments() const { return arguments_; }
    const std::optional<base::Value>& settings() const { return settings_; }
    int32_t usedPanType() const { return usedPanType_; }

protected:
    std::shared_ptr<ui::View> hostView() const override {
        const auto host = controller_.lock();
        return host ? host->view() : nullptr;
    }
    std::shared_ptr<ui::ScrollView> hostContent() const override { return table(); }

private:
    std::shared_ptr<ui::TableView> table() const;
    void setPanType(int32_t type) const;

    std::optional<base::Value> settings_;
    base::Dictionary arguments_;
    std::weak_ptr<ui::ViewController> controller_;
    double verticalOffsetToMain_ = 0;
    bool isMiniPublisherEnabled_ = false;
    bool isCommentFromBottom_ = false;
    int32_t usedPanType_ = 0;
    base::SequenceChecker sequence_;
};
