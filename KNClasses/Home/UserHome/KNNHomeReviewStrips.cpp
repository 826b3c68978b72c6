/*
 * Loads a member's newest photos and latest visitors and stacks a strip for each into one header
 * view. loadWithUid starts both sources with this object as their delegate. A finished load
 * arrives in modelDidFinishLoad, which builds the header anew from whatever the two sources hold
 * and then calls the owner's callback. A later photo upload starts the photo source again for the
 * uid last given and leaves the visitors alone.
 */
#include "KNClasses/Home/UserHome/KNNHomeReviewStrips.h"

#include "KNClasses/Home/UserHome/KNNUserAlbumReview.h"

#include "KCCommon/KCPublishPost.h"

#include "platform/base/WeakCallback.h"

std::shared_ptr<KNNHomeReviewStrips> KNNHomeReviewStrips::create(double width,
                                                                 std::weak_ptr<KNNVisitorReviewDelegate> delegate,
                                                                 std::function<void()> changed) {
    auto strips = std::make_shared<KNNHomeReviewStrips>();
    strips->width_ = width;
    strips->delegate_ = std::move(delegate);
    strips->changed_ = std::move(changed);
    return strips;
}

void KNNHomeReviewStrips::loadWithUid(int64_t uid) {
    sequence_.check();
    uid_ = uid;
    reloadPhotos();
    // Registered once, however often loadWithUid runs: the handler goes through uid_ when it
    // fires, so it follows the latest uid.
    if (!uploadObserver_) {
        uploadObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            kUploadPhotoSuccessNotification, base::mainQueue(),
            base::bindWeak(this,
                           [](KNNHomeReviewStrips& strips, const base::Notification&) { strips.reloadPhotos(); }));
    }
    visitors_ = KNNVisitorDataSource::create();
    visitors_->addDelegate(shared_from_this());
    visitors_->loadWithUid(uid);
}

void KNNHomeReviewStrips::reloadPhotos() {
    sequence_.check();
    photos_ = KNLatestPhotoDataSource::create();
    photos_->addDelegate(shared_from_this());
    photos_->loadWithUid(uid_);
}

void KNNHomeReviewStrips::modelDidFinishLoad(KNModel&) {
    sequence_.check();
    rebuild();
}

void KNNHomeReviewStrips::rebuild() {
    const bool withPhotos = photos_ && !photos_->resultAry().empty();
    const bool withVisitors = visitors_ && !visitors_->resultAry().empty();
    if (!withPhotos && !withVisitors) {
        header_ = nullptr;
    } else {
        double y = 0;
        header_ = ui::View::create(gfx::Rect(0, 0, width_, 0));
        if (withPhotos) {
            header_->addSubview(KNNUserAlbumReview::create(gfx::Rect(0, y, width_, kAlbumStripHeight), photos_));
            y += kAlbumStripHeight;
        }
        if (withVisitors) {
            const auto strip = KNNVisitorReview::create(gfx::Rect(0, y, width_, kVisitorStripHeight), visitors_);
            strip->title()->setText("最近来访");
            strip->setDelegate(delegate_);
            header_->addSubview(strip);
            y += kVisitorStripHeight;
        }
        // The height is known only now: with both strips y is 106 + 99 = 205, with the visitors
        // alone 99.
        header_->setFrame(gfx::Rect(0, 0, width_, y));
    }
    // Runs after header_ is settled, and also when it has become null, so that the owner can take
    // an old header down.
    if (changed_) {
        changed_();
    }
}
