/*
 * Holds the texts of one notice, shows them in a platform alert and keeps a count in the user
 * defaults. Showing and counting are independent: newFeatureAlertShow leaves the counter alone, so
 * the caller has to call addShowedNum as well.
 */
#include "KNClasses/Floors/Components/Alert/FeatureAlertItem.h"

#include "platform/base/MainThread.h"
#include "platform/base/UserDefaults.h"

std::shared_ptr<FeatureAlertItem> FeatureAlertItem::featureIntroItemWithAlert(std::string title, std::string message,
                                                                              std::string doneButtonTitle,
                                                                              std::string cancelButtonTitle,
                                                                              std::string resKey) {
    return std::make_shared<FeatureAlertItem>(std::move(title), std::move(message), std::move(doneButtonTitle),
                                              std::move(cancelButtonTitle), std::move(resKey));
}

FeatureAlertItem::FeatureAlertItem(std::string title, std::string message, std::string doneButtonTitle,
                                   std::string cancelButtonTitle, std::string resKey)
    : title_(std::move(title)), message_(std::move(message)), doneButtonTitle_(std::move(doneButtonTitle)),
      cancelButtonTitle_(std::move(cancelButtonTitle)), resKey_(std::move(resKey)) {}

// The key is read on each call, so after setResKey the item works on another counter.
int64_t FeatureAlertItem::showedNum() const {
    return base::UserDefaults::standardUserDefaults().integerForKey(resKey_);
}

void FeatureAlertItem::addShowedNum() {
    // The read and the write are separate steps, so calls for the same key must not overlap: a
    // stored 2 becomes 3.
    resetShowedNum(showedNum() + 1);
}

void FeatureAlertItem::resetShowedNum(int64_t number) {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.setInteger(number, resKey_);
    (void)defaults.synchronize();
}

std::shared_ptr<ui::AlertView> FeatureAlertItem::newFeatureAlertShow() {
    base::assertMainThread();
    // The alert gets the delegate held at this moment, so setDelegate has to come before showing.
    auto alert = ui::AlertView::create(title_, message_, delegate_, cancelButtonTitle_, {doneButtonTitle_});
    alert->show();
    return alert;
}
