#pragma once
// A navigation screen bound to one list model: it makes the model in createModel, observes it, and loads it.
// Subclasses create their model in createModel (handing it to setModel) and override the four observer
// calls, which do nothing here.
//
// createModel runs once the screen is owned (KNBaseViewController::make, or its first view load), so that
// the subclass is complete and the screen can observe the model.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/Lists/KNModelDelegate.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include <memory>

class KNModelViewController : public KNNavigationViewController, public KNModelDelegate {
public:
    KNModelViewController() = default;
    ~KNModelViewController() override;

    // The model's load.
    virtual void load(bool more);
    virtual void createModel() {}

    const std::shared_ptr<KNModel>& model() const { return model_; }
    // Leaves the old model's observers and joins the new one's.
    void setModel(std::shared_ptr<KNModel> model);

protected:
    void didAttachToOwner() override;

private:
    std::shared_ptr<KNModelDelegate> selfAsDelegate();

    std::shared_ptr<KNModel> model_;
};
