#pragma once
// The hot shares page ("hotshare"), which visitors see before signing in too: the default web host's hot list,
// loaded cache-first, with a pull-down menu of the server's hot lists (key-value 60007). Every address opens
// the standard hot list.
//
// Main thread only.

#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

class KNHotShareViewController : public KNTesViewController {
public:
    static constexpr std::string_view kClassName = "KNHotShareViewController";
    static constexpr std::string_view kScreenName = "hotshare";
    static constexpr int32_t kMenuCode = 60007;
    static constexpr int32_t kTopicItemID = 703;
    static constexpr std::string_view kTopicRecord = "topicfeed";

    KNHotShareViewController();
    // The action is ignored: the page is always the standard hot list.
    explicit KNHotShareViewController(std::shared_ptr<TesselURLAction> action);

    static void registerClass();
    // "http://<default host>/share/hot?type=8".
    static std::string hotListAddress();

    void viewDidLoad() override;
    void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index) override;
};
