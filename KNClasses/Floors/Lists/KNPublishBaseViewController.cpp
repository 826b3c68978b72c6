#include "KNClasses/Floors/Lists/KNPublishBaseViewController.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/TableViewCell.h"

KNPublishBaseViewController::~KNPublishBaseViewController() {
    if (model_) {
        model_->removeDelegate(this);
    }
}

void KNPublishBaseViewController::loadView() {
    KNBaseViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    auto self = std::dynamic_pointer_cast<KNPublishBaseViewController>(shared_from_this());
    accessoryBar_ = KNPublisherAccessoryBar::create(gfx::Rect(0, 0, screen.width, KNPublisherAccessoryBar::kBarHeight));
    accessoryBar_->setPublisherBarDelegate(std::static_pointer_cast<KNPublisherAccessoryBarDelegate>(self));
    view()->addSubview(accessoryBar_);
    tableView_ = ui::TableView::create(gfx::Rect(0, 44, 320, screen.height - 64));
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
}

int KNPublishBaseViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 0;
}

int KNPublishBaseViewController::numberOfRowsInSection(ui::TableView&, int) {
    return 0;
}

ui::TableViewCellPtr KNPublishBaseViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath&) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    return cell ? cell : ui::TableViewCell::create(ui::TableViewCellStyle::Default, "Cell");
}

std::optional<double> KNPublishBaseViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

void KNPublishBaseViewController::setModel(std::shared_ptr<KNModel> model) {
    if (model == model_) {
        return;
    }
    if (model_) {
        model_->removeDelegate(this);
    }
    model_ = std::move(model);
    if (model_) {
        model_->addDelegate(std::dynamic_pointer_cast<KNModelDelegate>(shared_from_this()));
    }
}

void KNPublishBaseViewController::load(bool more) {
    if (model_) {
        model_->load(more);
    }
}
