/*
 * Sets up a publishing screen with a bar and a table, and relays a model's load events to the
 * screen's own virtual functions. The screen is not itself a model observer: setModel registers a
 * ModelListener, made once and reused for later models, which passes events on while the screen
 * lives. The first model must be set once a shared_ptr owns the screen, which is why createModel
 * is called from didAttachToOwner.
 */
#include "KNClasses/Floors/Lists/KNPublishBaseViewController.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/TableViewCell.h"

// Holds the screen weakly, since the screen owns the listener and a shared pointer back would keep
// both alive for good. The locked pointer also keeps the screen alive until the forwarded call
// returns.
class KNPublishBaseViewController::ModelListener final : public KNModelDelegate {
public:
    explicit ModelListener(std::weak_ptr<KNPublishBaseViewController> screen) : screen_(std::move(screen)) {}
    void modelDidStartLoad(KNModel& model) override {
        if (const auto screen = screen_.lock()) {
            screen->modelDidStartLoad(model);
        }
    }
    void modelDidFinishLoad(KNModel& model) override {
        if (const auto screen = screen_.lock()) {
            screen->modelDidFinishLoad(model);
        }
    }
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override {
        if (const auto screen = screen_.lock()) {
            screen->modelDidFailLoadWithError(model, error);
        }
    }
    void modelDidCancelLoad(KNModel& model) override {
        if (const auto screen = screen_.lock()) {
            screen->modelDidCancelLoad(model);
        }
    }

private:
    std::weak_ptr<KNPublishBaseViewController> screen_;
};

KNPublishBaseViewController::~KNPublishBaseViewController() {
    // The model knows the listener, not the screen, so the listener is what has to be removed.
    if (model_ && modelListener_) {
        model_->removeDelegate(modelListener_.get());
    }
}

void KNPublishBaseViewController::loadView() {
    KNBaseViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    // shared_from_this throws when no shared_ptr owns the screen, so the view must not load before
    // then.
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
    if (model_ && modelListener_) {
        model_->removeDelegate(modelListener_.get());
    }
    model_ = std::move(model);
    if (model_) {
        // Made on first use, because shared_from_this does not work in the constructor.
        if (!modelListener_) {
            modelListener_ = std::make_shared<ModelListener>(
                std::dynamic_pointer_cast<KNPublishBaseViewController>(shared_from_this()));
        }
        model_->addDelegate(modelListener_);
    }
}

void KNPublishBaseViewController::load(bool more) {
    if (model_) {
        model_->load(more);
    }
}
