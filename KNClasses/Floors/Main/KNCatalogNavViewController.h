#pragma once
// The menu's navigation controller, beside the root container's content: its root is the main menu, and it
// opens what a chosen entry stands for: a screen as the root container's content, a sub-menu pushed here, an
// app page presented over the root, or the entry's own action.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNCatalogNavDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNMemoryWarningNavController.h"

#include <memory>

class KNMainViewController;

class KNCatalogNavViewController : public KNMemoryWarningNavController, public KNCatalogNavDelegate {
public:
    static std::shared_ptr<KNCatalogNavViewController> create(std::shared_ptr<ui::ViewController> root);
    using KNMemoryWarningNavController::KNMemoryWarningNavController;

    void navigateWithKNCatalogViewController(KNCatalogViewController& screen,
                                             const std::shared_ptr<KNCatalogBaseItem>& item) override;

    std::shared_ptr<KNMainViewController> mainViewController() const { return mainViewController_.lock(); }
    void setMainViewController(std::weak_ptr<KNMainViewController> container) {
        mainViewController_ = std::move(container);
    }

private:
    std::weak_ptr<KNMainViewController> mainViewController_;
};
