#pragma once
// A web page screen that tells its opener when the member leaves it by its back button: first the done
// callback, then the cancel callback, each when given.
//
// Main thread only.

#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"

#include <functional>
#include <string>

class KNBlockTesWebViewController : public KNWebViewController {
public:
    using Block = std::function<void()>;

    void initWithURLString(std::string url, Block done, Block cancel);
    void backButtonClicked() override;

private:
    Block done_;
    Block cancel_;
};
