#pragma once
// One member's message board as a comment list: the entries newest first with a load-more row under them, no
// feed row, no pull-to-refresh and no navigation bar, for a screen that embeds it; that screen hears of the
// list's loads through KNNGossipListDelegate and pages on with refeshGossipContent.
//
// Main thread only.

#include "KNClasses/NewsFeed/KNNCommentListController.h"

#include <memory>

class KNModel;
class KCError;

// Every operation is optional.
class KNNGossipListDelegate {
public:
    virtual ~KNNGossipListDelegate() = default;
    virtual void gossipModelDidStartLoad(KNModel& model) { (void)model; }
    virtual void gossipModelDidFinishLoad(KNModel& model) { (void)model; }
    virtual void gossipModelDidFailLoadWithError(KNModel& model, const KCError& error) { (void)model, (void)error; }
    virtual void gossipModelDidCancelLoad(KNModel& model) { (void)model; }
};

class KNNGossipListController : public KNNCommentListController {
public:
    static constexpr std::string_view kClassName = "KNNGossipListController";

    static void registerClass();

    // {"userId": the board's owner}; without it the board of member 0 is asked for.
    void initWithParams(const base::Value& params) override;
    void loadView() override;
    // Without a navigation bar the board starts at the top, above the comment bar.
    void viewDidLoad() override;

    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void modelDidCancelLoad(KNModel& model) override;

    // true: the next page; false: the first.
    void refeshGossipContent(bool more);

    void setGossipDelegate(std::weak_ptr<KNNGossipListDelegate> delegate) { gossipDelegate_ = std::move(delegate); }

private:
    std::weak_ptr<KNNGossipListDelegate> gossipDelegate_;
};
