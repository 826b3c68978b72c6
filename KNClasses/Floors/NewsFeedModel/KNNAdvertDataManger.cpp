/*
 * Starts a picture load for an advert and parks the advert in the top or bottom field, picked by
 * isTop. Either callback ends in finished(), which empties that field and reports the outcome to
 * the delegate.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertDataManger.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"

void KNNAdvertDataManger::loadAdvertWithItem(const std::shared_ptr<KNNAdvertFeedItem>& item, bool isTop) {
    sequence_.check();
    if (!item) {
        return;
    }
    if (isTop) {
        item->setData(base::text::trim(item->data()));
        topAdvertItem_ = item;
    } else {
        bottomAdvertItem_ = item;
    }
    auto view = isTop ? item->topAdvertView() : item->bottomAdvertView();
    if (!view) {
        view = std::make_shared<ui::ImageView>(gfx::Rect(0, 0, kAdvertWidth, kAdvertHeight));
        isTop ? item->setTopAdvertView(view) : item->setBottomAdvertView(view);
    }
    // The callbacks hold the manager weakly, so a pending load does not keep it alive.
    const std::weak_ptr<KNNAdvertDataManger> weak = weak_from_this();
    UIImageViewWebCache::setImageWithURL(
        view, item->data(),
        base::bindWeak(weak,
                       [isTop](KNNAdvertDataManger& self, const gfx::ImagePtr&) { self.finished(isTop, nullptr); }),
        base::bindWeak(weak, [isTop](KNNAdvertDataManger& self, const std::optional<net::Error>& error) {
            // Passes the address of the optional, so a failure that carries no error still differs
            // from success, which passes nullptr.
            self.finished(isTop, &error);
        }));
}

void KNNAdvertDataManger::finished(bool isTop, const std::optional<net::Error>* failure) {
    auto& field = isTop ? topAdvertItem_ : bottomAdvertItem_;
    // The field is emptied before the delegate runs, so a load the delegate starts from its
    // callback is not wiped afterwards.
    const auto item = std::move(field);
    field.reset();
    const auto delegate = delegate_.lock();
    if (!delegate) {
        return;
    }
    if (failure) {
        delegate->advertDataLoadFailed(*failure, isTop);
    } else {
        delegate->advertDataLoadFinish(item, isTop);
    }
}
