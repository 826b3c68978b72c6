// The detail screen's taps that leave it: the place line, the client line, photos, albums, blogs, adverts,
// and the links and videos of favourites.

#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/NewsFeed/KNNFeedLeaving.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace {

using KNNCommentListTargets = KNNFeedActionTargets;
constexpr auto kCommentListScreen = KNNFeedActionTargets::Screen::CommentList;

} // namespace

bool KNNCommentListController::leaveForAction(KNNFeedActionCode code, const KNNFeedItemPtr& item) {
    switch (code) {
    case KNNFeedActionCode::Location:
        if (const auto place = KNNCommentListTargets::place(*item, kCommentListScreen)) {
            pushPlacePage(place->url);
        }
        return true;
    case KNNFeedActionCode::Terminal:
        if (const auto client = KNNCommentListTargets::client(*item, kCommentListScreen)) {
            if (client->pageId != 0) {
                if (const auto navigation = navigationController()) {
                    HomeRoutes::kPageHome.pushOn(navigation, {client->pageId});
                }
            } else {
                KNNFeedLeaving::stopVoicePlayback();
                KNNFeedLeaving::openModalWebPage(client->url, client->url);
            }
        }
        return true;
    case KNNFeedActionCode::Photo:
    case KNNFeedActionCode::SecondPhoto: {
        const auto photo =
            KNNCommentListTargets::photo(*item, code == KNNFeedActionCode::SecondPhoto, kCommentListScreen);
        if (photo && photo->ref.uid && photo->ref.pid) {
            turnToPhotoViewController(photo->ref, photo->withLikeInfo ? item->likeInfoDic() : base::Value());
        }
        return true;
    }
    case KNNFeedActionCode::Album:
        if (const auto album = KNNCommentListTargets::album(*item, kCommentListScreen)) {
            if (album->byPhoto) {
                KNNFeedLeaving::stopVoicePlayback();
                const KNNFeedPhotoRef photo = album->ref;
                KNNFeedLeaving::askAlbumOfPhoto(
                    photo, *this, [photo](KNBaseViewController& shown, std::optional<int64_t> albumId) {
                        static_cast<KNNCommentListController&>(shown).pushAlbum(photo, albumId, base::Value());
                    });
            } else if (album->ref.uid && album->albumId) {
                pushAlbum(album->ref, album->albumId, item->likeInfoDic());
            }
        }
        return true;
    case KNNFeedActionCode::Blog:
        if (const auto blog = KNNCommentListTargets::blog(*item, kCommentListScreen)) {
            KNNFeedLeaving::stopVoicePlayback();
            const bool collection = item->type() == 65531;
            if (const auto navigation = navigationController()) {
                TesselRoutes::kBlog.pushOn(navigation, {blog->blogId, item->userId(), item->userName(),
                                                        int64_t{blog->type}, collection && isCollection_});
            }
        }
        return true;
    case KNNFeedActionCode::Advert:
        if (const auto* advert = dynamic_cast<const KNNAdvertFeedItem*>(item.get())) {
            const std::string address =
                "http://" + TesselSettings::shareInstance().defaultHost().value_or("") + advert->clickUrl();
            if (advert->clickUrlType() == 0) {
                KNNFeedLeaving::stopVoicePlayback();
                KNNFeedLeaving::openModalWebPage(address, std::string());
            } else if (advert->clickUrlType() == 1) {
                ui::Application::shared().openURL(address);
                KNNFeedLeaving::stopVoicePlayback();
            }
        }
        return true;
    case KNNFeedActionCode::Link:
    case KNNFeedActionCode::Video:
        // Favourites of links and videos open their own address.
        if (const auto url = KNNCommentListTargets::collectionUrl(*item, code == KNNFeedActionCode::Video)) {
            const auto* collection = dynamic_cast<const KNNCollectionFeedItem*>(item.get());
            KNNFeedLeaving::stopVoicePlayback();
            KNNFeedLeaving::openModalWebPage(*url, collection && collection->title() ? collection->title()->richText()
                                                                                     : std::string());
            return true;
        }
        return false;
    default:
        return false;
    }
}

void KNNCommentListController::turnToPhotoViewController(const KNNFeedPhotoRef& photo, const base::Value& likeInfo) {
    KNNFeedLeaving::stopVoicePlayback();
    const auto viewer = KNNFeedLeaving::photoViewer(photo, likeInfo);
    auto host = KNNavigation::appRootNavController();
    if (!viewer || !host) {
        return;
    }
    // Whatever is shown stays; the viewer comes over it.
    std::shared_ptr<ui::ViewController> top = host;
    while (top->presentedViewController()) {
        top = top->presentedViewController();
    }
    top->presentModalViewController(viewer, true);
}

void KNNCommentListController::pushAlbum(const KNNFeedPhotoRef& album, std::optional<int64_t> albumId,
                                         const base::Value& likeInfo) {
    KNNFeedLeaving::stopVoicePlayback();
    if (const auto navigation = navigationController()) {
        PhotosRoutes::kAlbum.pushOn(navigation, KNNFeedLeaving::albumParams(album, albumId, likeInfo));
    }
}

void KNNCommentListController::pushPlacePage(const std::string& url) {
    KNNFeedLeaving::stopVoicePlayback();
    PlacesRoutes::kPlacePage.pushOver(*this, {url});
}
