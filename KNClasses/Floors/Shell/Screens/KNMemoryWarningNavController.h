#pragma once
// The root of the client's navigation controllers: the same view dropping on low memory as the screens
// (KNMemoryWarningViewController), without the log lines.
//
// Main thread only.

#include "platform/ui/NavigationController.h"

class KNMemoryWarningNavController : public ui::NavigationController {
public:
    KNMemoryWarningNavController() = default;
    explicit KNMemoryWarningNavController(std::shared_ptr<ui::ViewController> root)
        : ui::NavigationController(std::move(root)) {}

    void viewDidUnload() override;
    void didReceiveMemoryWarning() override;

    virtual void kelvorViewDidUnload() {}
};
