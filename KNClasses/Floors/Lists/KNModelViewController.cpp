/*
 * Keeps the screen registered with at most one model: setModel leaves the old model before joining
 * the new, attaching joins a model set earlier and then calls createModel, and destruction leaves
 * again.
 */
#include "KNClasses/Floors/Lists/KNModelViewController.h"

KNModelViewController::~KNModelViewController() {
    // The raw pointer identifies the observer here, since weak_from_this can no longer be locked
    // during destruction.
    if (model_) {
        model_->removeDelegate(this);
    }
}

void KNModelViewController::didAttachToOwner() {
    KNNavigationViewController::didAttachToOwner();
    // A model set before the screen was owned could not take it as observer yet.
    if (model_) {
        model_->addDelegate(selfAsDelegate());
    }
    createModel();
}

std::shared_ptr<KNModelDelegate> KNModelViewController::selfAsDelegate() {
    return std::dynamic_pointer_cast<KNModelDelegate>(weak_from_this().lock());
}

void KNModelViewController::setModel(std::shared_ptr<KNModel> model) {
    if (model == model_) {
        return;
    }
    if (model_) {
        model_->removeDelegate(this);
    }
    model_ = std::move(model);
    if (model_) {
        model_->addDelegate(selfAsDelegate());
    }
}

void KNModelViewController::load(bool more) {
    if (model_) {
        model_->load(more);
    }
}
