/*
 * Hands the address to the base web screen and keeps two callbacks that the back button uses up.
 */
#include "KNClasses/Groups/KNBlockTesWebViewController.h"

void KNBlockTesWebViewController::initWithURLString(std::string url, Block done, Block cancel) {
    setUrl(std::move(url));
    done_ = std::move(done);
    cancel_ = std::move(cancel);
}

void KNBlockTesWebViewController::backButtonClicked() {
    // Taken first: the callbacks may push or pop screens.
    const Block done = std::move(done_);
    const Block cancel = std::move(cancel_);
    // A moved-from std::function has an unspecified value; clearing makes a second press call
    // neither.
    done_ = nullptr;
    cancel_ = nullptr;
    if (done) {
        done();
    }
    if (cancel) {
        cancel();
    }
    KNWebViewController::backButtonClicked();
}
