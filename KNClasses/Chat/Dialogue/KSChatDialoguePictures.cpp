/*
 * Fills in, opens, picks and sends the photos of one conversation, and runs the timed viewing of
 * its private pictures. Ordinary photos are looked up in files and the image cache before they are
 * downloaded. A private picture goes from server information to download to a countdown that
 * starts once the viewer has shown it, with progress kept in the element itself. Below zero its
 * remaining seconds mean the server has not told the time yet, above zero they are the time left,
 * and zero means it is used up. Its state is 1 while counting, 2 when finished and 3 when
 * captured. Asynchronous results come back through weak bindings and look up the row afresh
 * through the host.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialoguePictures.h"

#include "KNClasses/Chat/Dialogue/KNChatMucBottomToolBar.h"
#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"
#include "KNClasses/Chat/Dialogue/KSChatMucPhotoViewController.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePictureEditViewController.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePictureView.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Table/KSBaseTableView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KCPrivateMsgRequest.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/PicwellManager.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <filesystem>

namespace {

// Picture downloads of the list: one asker for the screen, whose requests go with it.
class KSChatDialoguePictureAsker final : public PicwellManagerDelegate {};

// A picture file's image, when the text is a path to an existing file.
gfx::ImagePtr KSChatDialogueFileImage(const std::optional<std::string>& url) {
    if (!url || url->empty() || url->front() != '/' || !std::filesystem::exists(*url)) {
        return nullptr;
    }
    const auto bytes = base::AtomicFile::read(*url);
    // An unreadable or undecodable file gives null as well, and callers then go on to the cache or
    // the network.
    return bytes ? gfx::ImageDecoder::decode(*bytes) : nullptr;
}

// The image must not be null. Address and size are set together so that the row is laid out for
// the picture the address names.
void KSChatDialogueShow(KSPhotoElement& photo, const std::string& url, const gfx::ImagePtr& image) {
    photo.setImageUrl(url);
    photo.setImageOriginalSize({image->size().width, image->size().height});
}

// The private picture is looked for as the last element of a message. The result is null for a
// null message, an empty one or another kind of last element, so callers need a single check.
std::shared_ptr<KSPrivatePhotoElement> KSChatDialoguePrivatePhotoOf(const KSChatMessagePtr& message) {
    return message ? std::dynamic_pointer_cast<KSPrivatePhotoElement>(message->lastElement()) : nullptr;
}

// Both ways a private picture can fail, its information and its download, report through this one
// notification, which carries a copy of the error.
void KSChatDialoguePostPictureFailure(const KCError& error) {
    base::NotificationCenter::defaultCenter().post(KSPrivatePictureView::kDownloadedInfoFailed,
                                                   std::make_shared<KCError>(error));
}

// With no user id known the result is "0", not an empty string.
std::string KSChatDialogueMemberId() {
    return std::to_string(KCMainUser::sharedInstance()->userId().value_or(0));
}

} // namespace

// The three listeners are held weakly and handed to each photo viewer, private viewer or editor
// when it is created. Set them before any of those opens, since a later change does not reach one
// already on screen.
void KSChatDialoguePictures::setListeners(std::weak_ptr<KSChatMucPhotoViewControllerDelegate> photos,
                                          std::weak_ptr<KSPrivatePictureViewDelegate> viewer,
                                          std::weak_ptr<KSPrivatePictureEditDelegate> editor) {
    sequence_.check();
    photosListener_ = std::move(photos);
    viewerListener_ = std::move(viewer);
    editorListener_ = std::move(editor);
}

// Call this while the data source and session still exist: the reports need the session, and the
// messages to be saved come from the data source.
void KSChatDialoguePictures::screenLeaving() {
    sequence_.check();
    const auto& dataSource = host_.dataSource();
    if (!dataSource) {
        return;
    }
    // The list is taken once and used for both the loop and the save, so the states changed in
    // between are the ones written.
    const auto messages = dataSource->getAllMessages();
    for (const auto& message : messages) {
        const auto secret = std::dynamic_pointer_cast<KSChatSecretMessage>(message);
        const auto photos =
            secret ? secret->allPrivatePhotoElements() : std::vector<std::shared_ptr<KSPrivatePhotoElement>>{};
        // A message is judged by its last private picture. States other than 1 have no countdown
        // to end and are left as they are.
        if (photos.empty() || photos.back()->privatePhotoState() != 1) {
            continue;
        }
        // Leaving mid-countdown destroys the picture; the sender hears of it as of a finished one.
        const auto& photo = photos.back();
        photo->setPrivatePhotoViewTimer(nullptr);
        photo->setPrivatePhotoState(2);
        photo->setRemainSeconds(0);
        // The resource id is still set here, and without it the report would be dropped.
        sendPrivatePhotoReport(2, *message, *photo);
    }
    // The whole list is saved in one call, not just the pictures whose countdown was ended.
    if (const auto member = KCUserSession::current()) {
        member->chatController().saveElementsInMessages(messages);
    }
}

// The viewer sits on the window, not inside this object, so it has to be taken down explicitly.
// The downloads are cancelled under the shared asker, which exists only if something was ever
// requested.
KSChatDialoguePictures::~KSChatDialoguePictures() {
    if (privatePictureView_) {
        privatePictureView_->deleteFromScreen();
    }
    if (pictureAsker_) {
        PicwellManager::sharedManager()->cancelForDelegate(pictureAsker_);
    }
}

// Created at the first download and reused afterwards, so that one cancel in the destructor
// reaches every download started here.
const std::shared_ptr<PicwellManagerDelegate>& KSChatDialoguePictures::asker() {
    if (!pictureAsker_) {
        pictureAsker_ = std::make_shared<KSChatDialoguePictureAsker>();
    }
    return pictureAsker_;
}

// --- Photos

void KSChatDialoguePictures::cacheImagesInMessage(const KSChatMessagePtr& message) {
    // For each photo the sources are tried in order: the large picture from its file, then from
    // the cache, then the main picture the same way, and last the network. The first local hit
    // ends the work for that photo.
    sequence_.check();
    const auto cache = PWImageCache::sharedImageCache();
    for (const auto& element : message->elements()) {
        const auto photo = std::dynamic_pointer_cast<KSPhotoElement>(element);
        if (!photo) {
            continue;
        }
        const auto large = photo->largeUrl();
        const auto main = photo->mainUrl();
        gfx::ImagePtr largeImage = KSChatDialogueFileImage(large);
        if (!largeImage && large && !large->empty() && cache) {
            largeImage = cache->imageFromKey(*large);
        }
        gfx::ImagePtr mainImage = KSChatDialogueFileImage(main);
        // The cache is not asked for the main picture once a large one is in hand, as the large
        // one wins below.
        if (!mainImage && !largeImage && main && !main->empty() && cache) {
            mainImage = cache->imageFromKey(*main);
        }
        // The cell loads its picture through the image cache: a picture read from its file goes there under
        // its path, or the sender would see the placeholder until the server's address replaces the path.
        const auto show = [&](const std::string& url, const gfx::ImagePtr& image) {
            if (cache && !cache->imageFromKey(url, false)) {
                cache->storeImage(image, url, false);
            }
            KSChatDialogueShow(*photo, url, image);
        };
        // A large image can come only from a set address, so dereferencing it here is sound; the
        // same holds for the main one below.
        if (largeImage) {
            show(*large, largeImage);
            continue;
        }
        if (mainImage) {
            show(*main, mainImage);
            continue;
        }
        // This test comes after the local lookups, so a private picture already on the device is
        // shown without asking the server. It also comes before the ordinary download, which must
        // not run for private pictures.
        if (const auto secret = std::dynamic_pointer_cast<KSPrivatePhotoElement>(photo)) {
            // A received picture never opened: its server information and picture in advance.
            if (!message->isSend() && secret->remainSeconds() < 0) {
                getPrivateMessageFullInfo(secret);
            }
            continue;
        }
        if (!main || main->empty()) {
            continue;
        }
        // The photo may be dropped while its download runs. A weak reference lets it go, and the
        // late image is then ignored.
        std::weak_ptr<KSPhotoElement> weakPhoto = photo;
        // Builds the completion for one address. The plain capture of this is used only during the
        // calls below, while the callbacks it returns are bound weakly and may outlive the screen.
        const auto loaded = [this, weakPhoto](const std::string& url, bool isLarge) {
            return base::bindWeak(this,
                                  [weakPhoto, url, isLarge](KSChatDialoguePictures& self, const gfx::ImagePtr& image) {
                                      const auto shown = weakPhoto.lock();
                                      if (!shown || !image) {
                                          return;
                                      }
                                      if (const auto store = PWImageCache::sharedImageCache()) {
                                          store->storeImage(image, url);
                                      }
                                      // The large picture, once shown, is not replaced by the thumbnail.
                                      if (!isLarge && shown->imageUrl() && shown->imageUrl() == shown->largeUrl()) {
                                          return;
                                      }
                                      KSChatDialogueShow(*shown, url, image);
                                      // The row is looked up when the image arrives, since the
                                      // list may have changed since the request.
                                      if (const auto row = self.host_.messageForElement(*shown)) {
                                          self.host_.reloadCellWithMessage(row);
                                      }
                                  });
        };
        const auto manager = PicwellManager::sharedManager();
        manager->downloadWithURL(*main, asker(), PicwellRetryFailed, loaded(*main, false), nullptr);
        // The large picture is requested as well only at reachability status 2. The two downloads
        // may finish in either order: large first keeps the large one, thumbnail first is replaced
        // by it.
        if (KCMainSendQueue::sharedMainQueue()->reachabilityStatus() == 2 && large && !large->empty()) {
            manager->downloadWithURL(*large, asker(), PicwellRetryFailed, loaded(*large, true), nullptr);
        }
    }
}

// Opens the viewer on all photos of the listed dialogue messages, in list order, starting at the
// tapped one. Nothing opens if the element is null or no longer listed.
void KSChatDialoguePictures::showLargePhoto(const std::shared_ptr<KSPhotoElement>& element) {
    sequence_.check();
    const auto root = host_.modalPresenter();
    const auto& dataSource = host_.dataSource();
    if (!element || !dataSource || !root) {
        return;
    }
    std::vector<std::shared_ptr<KSPhotoElement>> photos;
    for (const auto& message : dataSource->getAllMessages()) {
        if (const auto dialogue = std::dynamic_pointer_cast<KSChatDialogueMessage>(message)) {
            for (auto& photo : dialogue->getAllPhotoElements()) {
                photos.push_back(std::move(photo));
            }
        }
    }
    // The search compares pointers, so the caller must pass the listed element itself and not a
    // copy. If it is the third photo gathered, the viewer starts at index 2.
    const auto at = std::find(photos.begin(), photos.end(), element);
    if (at == photos.end()) {
        return;
    }
    auto viewer = KNBaseViewController::make<KSChatMucPhotoViewController>();
    viewer->initWithChatPhotoElements(photos, static_cast<size_t>(at - photos.begin()));
    viewer->setDelegate(photosListener_);
    // The viewer is wrapped in a navigation controller, and forwarding later reaches the presenter
    // through it to dismiss the viewer.
    auto navigation = KNNavigationController::create(viewer);
    navigation->setNavigationBarHidden(true, false);
    root->presentModalViewController(navigation, true);
}

void KSChatDialoguePictures::forwardFromViewer(KSChatMucPhotoViewController& viewer,
                                               const std::shared_ptr<KSPhotoElement>& element) {
    sequence_.check();
    // The friend picker takes the viewer's place.
    if (const auto presenter =
            viewer.navigationController() ? viewer.navigationController()->presentingViewController() : nullptr) {
        presenter->dismissModalViewControllerAnimated(false);
    }
    // Posted to the main queue so that the forwarding starts after the current call has returned
    // and the dismissal has been issued. If the screen goes away first, the task does nothing.
    base::postWeak(base::mainQueue(), this, [element](KSChatDialoguePictures& self) {
        if (!element) {
            return;
        }
        // The element travels in a fresh outgoing message under the member's own id, so the listed
        // message keeps its sender and its session data.
        auto message = std::make_shared<KSChatDialogueMessage>();
        message->initWithSession(self.host_.currentSession()->info(), true);
        message->setUserId(KSChatDialogueMemberId());
        // A copy: taking the element in would rewrite the listed row's header.
        message->addContentElement(element->copyElement());
        self.host_.forwardSelectedMessage(message);
    });
}

void KSChatDialoguePictures::pickAndSendPhoto(int sourceType) {
    sequence_.check();
    // The picker reports back to the same callback for both kinds of picture, and this flag is how
    // the callback tells them apart. It must be set before the picker is presented.
    isPickingPrivateImage_ = false;
    KNImagePickerController::presentFor(
        weak_from_this(), KNAssetsController::kPickerTypeOnePhoto,
        {.showLeftButton = true, .cameraWhenShown = sourceType == 1, .hideTagButton = true});
}

// The picture is turned upright and limited to the maximum length before encoding. A null or
// unusable image, a failed encoding or a missing user session ends the call without sending.
void KSChatDialoguePictures::sendPhoto(const gfx::ImagePtr& picked, const std::optional<std::string>& watermarkText) {
    sequence_.check();
    const auto image = gfx::ImageOps::upright(picked, kPhotoMaxLength);
    if (!image) {
        return;
    }
    const auto jpeg = gfx::ImageEncoder::jpeg(*image, kPhotoJpegQuality);
    if (jpeg) {
        if (const auto member = KCUserSession::current()) {
            // The same JPEG is passed for both data arguments, so no separate smaller version is
            // made here.
            member->chatController().sendImageMessageWithPhotoData(*jpeg, *jpeg, watermarkText,
                                                                   *host_.currentSession());
        }
    }
}

void KSChatDialoguePictures::knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                                                  const base::Value& info) {
    sequence_.check();
    // Image, record and watermark are read from the info up front, because the picked files are
    // deleted at the end. An empty watermark becomes an unset one.
    const gfx::ImagePtr image = KNImagePickerController::pickedImage(info, kPhotoMaxLength);
    const auto record = KNImagePickerController::pickedRecord(info);
    const std::optional<std::string> watermark =
        record && !record->waterMarkWords.empty() ? std::optional(record->waterMarkWords) : std::nullopt;
    if (isPickingPrivateImage_) {
        const auto upright = gfx::ImageOps::upright(image);
        const gfx::Size size = upright ? upright->size() : gfx::Size();
        // A zero height gives ratio 0, which the test below refuses, so there is no division by
        // zero. With both sides long enough, 600 by 1000 gives 0.6 and passes, while 400 by 1000
        // gives 0.4 and is refused. Exactly 0.5 and exactly 2 are accepted.
        const double ratio = size.height > 0 ? size.width / size.height : 0;
        const auto navigation = host_.navigation();
        if (!upright || size.width < kPrivatePictureMinSide || size.height < kPrivatePictureMinSide || ratio < 0.5 ||
            ratio > 2 || !navigation) {
            // The picker stays for another choice.
            KVAlertView::alertViewWith(std::string(""), std::string(kPrivatePictureTooLarge), KVAlertView::Block{},
                                       KVAlertView::Block{})
                ->show();
            // Returning here skips the deletion at the end, so the picked files stay while the
            // picker is still open.
            return;
        }
        // The picker is dismissed without animation so that the editor can be presented right
        // after it.
        picker.dismissModalViewControllerWithoutAnimation();
        auto editor = KNBaseViewController::make<KSPrivatePictureEditViewController>();
        editor->initWithImage(upright, watermark);
        editor->setDelegate(editorListener_);
        navigation->presentModalViewController(editor, true);
    } else {
        picker.dismissModalViewControllerWithoutAnimation();
        if (image) {
            sendPhoto(image, watermark);
        }
    }
    // Reached on both accepted paths. The image is already decoded by now, so neither the editor
    // nor the send depends on these files.
    KNImagePickerController::deletePickedFiles(info);
}

void KSChatDialoguePictures::knImagePickerControllerDidCancel(KNImagePickerController& picker) {
    sequence_.check();
    picker.deleteImageFromDisk();
    picker.dismissModalViewController();
}

// --- Private pictures

void KSChatDialoguePictures::applyPrivatePhotoReport(const KSChatMessage& report) {
    // Applies a read or capture report to the picture it names. The report's first element carries
    // the key of that picture's message; without the key, a stored message or a private picture as
    // its last element, nothing changes.
    sequence_.check();
    const auto& elements = report.elements();
    const auto reported =
        elements.empty() ? nullptr : std::dynamic_pointer_cast<KSPrivatePhotoReadStateElement>(elements.front());
    const auto member = KCUserSession::current();
    if (!member || !reported || !reported->auxMsgKey()) {
        return;
    }
    KSMessageService& store = member->messages();
    // The stored message is looked up first because the report knows only the message key, whereas
    // the list is searched by the object id found in the store.
    KSChatMessagePtr picture = store.getMessageByMsgKey(*reported->auxMsgKey());
    if (!picture) {
        return;
    }
    // The listed copy, so the row shows the new state.
    if (const auto& dataSource = host_.dataSource()) {
        if (const auto listed = dataSource->getMessagesWithMessageId(picture->objectId()); !listed.empty()) {
            picture = listed.back();
        }
    }
    const auto photo = std::dynamic_pointer_cast<KSChatSecretMessage>(picture)
                           ? std::dynamic_pointer_cast<KSPrivatePhotoElement>(picture->lastElement())
                           : nullptr;
    if (!photo) {
        return;
    }
    const uint32_t state = reported->privatePhotoState();
    // A capture stays a capture when the end of the viewing is reported after it.
    if (!(state == 2 && photo->privatePhotoState() == 3)) {
        photo->setPrivatePhotoState(state);
        // Any accepted report uses the picture up, so the time left drops to zero whatever it was.
        // For example, state 1 with 4 seconds left and a report of 2 ends as state 2 with 0
        // seconds.
        photo->setRemainSeconds(0);
    }
    picture->updateElement(photo);
    if (const auto member = KCUserSession::current()) {
        member->chatController().saveElementsInMessages({picture});
    }
    host_.reloadCellWithMessage(picture);
}

// States passed here are 2 for a finished viewing and 3 for a capture. Callers must report before
// they clear the resource id, since a missing key, resource or session silently drops the report.
void KSChatDialoguePictures::sendPrivatePhotoReport(uint32_t state, const KSChatMessage& message,
                                                    const KSPrivatePhotoElement& element) {
    // The element's own message key comes first, with the message's key as the fallback.
    const std::string key = !element.msgKey().empty() ? element.msgKey() : message.msgKey();
    const std::string resource = element.resourceId().value_or("");
    const auto& session = host_.currentSession();
    if (key.empty() || resource.empty() || !session) {
        return;
    }
    if (const auto member = KCUserSession::current()) {
        member->chatController().sendPrivatePhotoReadState(state, key, resource, *session);
    }
}

// Chooses the next step for a private picture. Unknown time or no large address asks the server,
// and time left with an address starts the download. A used-up picture, at 0 seconds with its
// address still set, does nothing. One still being sent is left alone.
void KSChatDialoguePictures::getPrivateMessageFullInfo(const std::shared_ptr<KSPrivatePhotoElement>& element) {
    sequence_.check();
    if (!element || element->messageState() == static_cast<uint32_t>(KSMessageState::Sending)) {
        return;
    }
    if (element->remainSeconds() < 0 || element->largeUrl().value_or("").empty()) {
        getPrivateMessageResourceInfo(element);
    } else if (element->remainSeconds() != 0) {
        downloadPrivateMessageImage(element);
    }
}

// The element is matched to its row at the time of the failure. If the row is gone there is
// nothing to mark.
void KSChatDialoguePictures::markFailed(const KSPrivatePhotoElement& element) {
    if (const auto message = host_.messageForElement(element)) {
        message->setMessageState(KSMessageState::Failed);
        host_.updateCellWithMessage(message);
    }
}

// Asks the server for the viewing time and address, stores them with the message and goes on to
// the download. Without a resource id, as after a finished countdown, no request is made.
void KSChatDialoguePictures::getPrivateMessageResourceInfo(const std::shared_ptr<KSPrivatePhotoElement>& element) {
    const auto resource = element->resourceId().value_or("");
    if (resource.empty()) {
        return;
    }
    auto request = std::make_shared<KCPrivateMsgRequest>();
    // Errors are reported through the row and the notification instead of the request's own
    // display.
    request->setAutoShowError(false);
    std::weak_ptr<KSPrivatePhotoElement> weakElement = element;
    // Kept as a named callback because the completion below uses it too, for a reply that arrives
    // but cannot be used.
    const auto failed = base::bindWeak(this, [weakElement](KSChatDialoguePictures& self, const KCError& error) {
        const auto photo = weakElement.lock();
        if (!photo) {
            return;
        }
        // The picture stays locked; the next hold asks again.
        self.markFailed(*photo);
        KSChatDialoguePostPictureFailure(error);
    });
    request->setOnError(failed);
    request->setOnCompletion(
        base::bindWeak(this, [weakElement, failed](KSChatDialoguePictures& self, const base::Value& reply) {
            const auto photo = weakElement.lock();
            if (!photo) {
                return;
            }
            const int64_t status = reply["status"].asInt64().value_or(0);
            if (status == 1) {
                // The content field is itself JSON held in a string and needs a second parse. A
                // content of {"playtime":5,"originalsrc":"..."} gives 5 seconds and the address.
                // If either is missing or the address is empty, the reply counts as a failure and
                // the element stays untouched.
                const auto content = base::Json::read(reply["content"].asString().value_or(""));
                const auto seconds = content ? (*content)["playtime"].asInt64() : std::nullopt;
                const auto url = content ? (*content)["originalsrc"].asString() : std::nullopt;
                if (!seconds || !url || url->empty()) {
                    failed(KCError::brokenReplyError());
                    return;
                }
                photo->setRemainSeconds(static_cast<int32_t>(*seconds));
                photo->setLargeUrl(std::string(*url));
            } else if (status == 2) {
                // Status 2 means there is nothing left to view: the time goes to zero and the
                // state to 2, unless a capture is already recorded.
                photo->setRemainSeconds(0);
                if (photo->privatePhotoState() != 3) {
                    photo->setPrivatePhotoState(2);
                }
            }
            // Saved before the download starts, so the time and address are kept even if the
            // picture itself fails to load.
            if (const auto message = self.host_.messageForElement(*photo)) {
                message->updateElement(photo);
                if (const auto member = KCUserSession::current()) {
                    member->chatController().saveElementsInMessages({message});
                }
                self.host_.reloadCellWithMessage(message);
            }
            if (status == 1) {
                self.downloadPrivateMessageImage(photo);
            }
        }));
    // The request is held by this object so that it lives on after this method returns. Its
    // callbacks hold this object weakly, so the two do not keep each other alive.
    privateRequests_.push_back(request);
    request->getResourceInfoById(resource);
}

// Downloads the picture at its large address. Success and failure each update the row and post a
// notification, which is how the result leaves this class for a viewer that was opened before the
// picture arrived.
void KSChatDialoguePictures::downloadPrivateMessageImage(const std::shared_ptr<KSPrivatePhotoElement>& element) {
    const std::string url = element->largeUrl().value_or("");
    if (url.empty()) {
        return;
    }
    std::weak_ptr<KSPrivatePhotoElement> weakElement = element;
    PicwellManager::sharedManager()->downloadWithURL(
        url, asker(), PicwellRetryFailed,
        base::bindWeak(this,
                       [weakElement, url](KSChatDialoguePictures& self, const gfx::ImagePtr& image) {
                           const auto photo = weakElement.lock();
                           if (!photo || !image) {
                               return;
                           }
                           if (const auto cache = PWImageCache::sharedImageCache()) {
                               cache->storeImage(image, url);
                           }
                           // The element gets its address before the row is updated and the
                           // notification is posted, so whoever reads it in response finds the
                           // picture in place.
                           KSChatDialogueShow(*photo, url, image);
                           const auto message = self.host_.messageForElement(*photo);
                           self.host_.updateCellWithMessage(message);
                           base::NotificationCenter::defaultCenter().post(
                               KSPrivatePictureView::kDownloadedFinish,
                               std::make_shared<KSPrivatePictureDownload>(KSPrivatePictureDownload{image, message}));
                       }),
        base::bindWeak(this, [weakElement](KSChatDialoguePictures& self, const std::optional<net::Error>& error) {
            const auto photo = weakElement.lock();
            if (!photo) {
                return;
            }
            self.markFailed(*photo);
            // A failure without a network error is reported as a broken reply, so the notification
            // carries an error in either case.
            KSChatDialoguePostPictureFailure(error ? KCError::errorWithNSError(*error) : KCError::brokenReplyError());
        }));
}

// Removes the viewer and forgets it, and does nothing if none is open. No countdown is stopped
// here: a running timer goes on using up the seconds with the viewer closed.
void KSChatDialoguePictures::closePrivatePictureView() {
    if (privatePictureView_) {
        privatePictureView_->deleteFromScreen();
        privatePictureView_.reset();
    }
}

void KSChatDialoguePictures::viewPrivatePhoto(KSBaseCell& cell) {
    sequence_.check();
    const auto message = cell.item();
    const auto photo = KSChatDialoguePrivatePhotoOf(message);
    if (!photo) {
        return;
    }
    // One viewer at a time: the earlier one must leave the window before its pointer is
    // overwritten, or it could no longer be closed through this object.
    closePrivatePictureView();
    auto viewer = KSPrivatePictureView::create(message);
    viewer->setDelegate(viewerListener_);
    privatePictureView_ = viewer;
    // The seconds may still be negative here, when the server has not been asked. The countdown is
    // not started here but in privatePictureShown, so loading takes nothing from the viewing time.
    viewer->setSeconds(photo->remainSeconds());
    viewer->showFullScreen();
    const std::string url = photo->imageUrl().value_or("");
    // Without an address or a known time the picture takes the long way through the server.
    // Otherwise the viewer loads the known address itself.
    if (url.empty() || photo->remainSeconds() < 0) {
        getPrivateMessageFullInfo(photo);
    } else {
        viewer->downloadImage(url, message);
    }
}

void KSChatDialoguePictures::hidePrivatePhoto() {
    sequence_.check();
    closePrivatePictureView();
}

// The viewing time starts here, when the picture is reported as shown. A message without a private
// picture passes null on, which the timer start ignores.
void KSChatDialoguePictures::privatePictureShown(const KSChatMessagePtr& message) {
    sequence_.check();
    startPrivatePhotoTimerForElement(KSChatDialoguePrivatePhotoOf(message));
}

void KSChatDialoguePictures::startPrivatePhotoTimerForElement(const std::shared_ptr<KSPrivatePhotoElement>& element) {
    if (!element) {
        return;
    }
    // A countdown already running is ended first, so two timers never take seconds from the same
    // picture.
    stopPrivatePhotoTimerForElement(element);
    // Negative and zero both stop here: there is no time to count before the server's answer and
    // none left after use.
    if (element->remainSeconds() <= 0 || element->privatePhotoViewTimer()) {
        return;
    }
    auto timer = std::make_shared<base::Timer>();
    // The element owns the timer, so a strong capture would make a cycle and keep both alive.
    std::weak_ptr<KSPrivatePhotoElement> weakElement = element;
    // Counts on while the list scrolls or a finger holds.
    timer->start(1.0, true,
                 base::bindWeak(this,
                                [weakElement](KSChatDialoguePictures& self) {
                                    if (const auto photo = weakElement.lock()) {
                                        self.onPrivatePhotoTimer(photo);
                                    }
                                }),
                 base::RunLoopMode::Common);
    element->setPrivatePhotoViewTimer(timer);
    // State 1 marks a running countdown, and screenLeaving looks for it to end pictures left half
    // viewed.
    element->setPrivatePhotoState(1);
    auto read = std::make_shared<KCPrivateMsgRequest>();
    privateRequests_.push_back(read);
    // The server is told of the reading when the countdown starts, not when it ends. The request
    // is stored first so that it outlives this call.
    read->readResourceId(element->resourceId().value_or(""));
}

// One tick per second. From 3 seconds the ticks leave 2, 1 and 0, and the fourth finds less than 1
// and closes the viewer, so the zero is shown for a second.
void KSChatDialoguePictures::onPrivatePhotoTimer(const std::shared_ptr<KSPrivatePhotoElement>& element) {
    if (element->remainSeconds() < 1) {
        stopPrivatePhotoTimerForElement(element);
        closePrivatePictureView();
    } else {
        element->setRemainSeconds(element->remainSeconds() - 1);
        if (privatePictureView_) {
            privatePictureView_->setSeconds(element->remainSeconds());
        }
    }
    host_.updateCellWithMessage(host_.messageForElement(*element));
}

// Ends a countdown and reports state 2. Without a timer it does nothing, so a second call sends no
// second report. With time left, the picture keeps its resource id and can be viewed again.
void KSChatDialoguePictures::stopPrivatePhotoTimerForElement(const std::shared_ptr<KSPrivatePhotoElement>& element) {
    if (!element || !element->privatePhotoViewTimer()) {
        return;
    }
    element->privatePhotoViewTimer()->stop();
    element->setPrivatePhotoViewTimer(nullptr);
    const auto message = host_.messageForElement(*element);
    if (message) {
        // The report has to go out before the resource id is cleared below, because it carries
        // that id.
        sendPrivatePhotoReport(2, *message, *element);
    }
    if (element->remainSeconds() < 1) {
        // Dropping the id of a used-up picture means its information can no longer be requested.
        element->setResourceId(std::nullopt);
        // A capture recorded during the viewing outlasts the end of the countdown.
        if (element->privatePhotoState() != 3) {
            element->setPrivatePhotoState(2);
        }
        if (message) {
            // The changed element is put back into its message before the save, so the used-up
            // state is what gets stored.
            message->updateElement(element);
            if (const auto member = KCUserSession::current()) {
                member->chatController().saveElementsInMessages({message});
            }
            host_.reloadCellWithMessage(message);
        }
    }
}

// Handles a screen capture while a private picture is open. The viewer is looked up on the window,
// and without one the capture concerns nothing here.
void KSChatDialoguePictures::screenCaptured() {
    sequence_.check();
    const auto viewer = KSPrivatePictureView::findOnWindow(KSPrivatePictureView::applicationWindow());
    if (!viewer) {
        return;
    }
    const auto secret = std::dynamic_pointer_cast<KSChatSecretMessage>(viewer->chatItem());
    // The capture is recorded only while the application is active, but the viewer is removed
    // either way.
    if (secret && ui::Application::sharedInstance().applicationState() == base::ApplicationState::Active) {
        if (const auto photo = KSChatDialoguePrivatePhotoOf(secret)) {
            photo->setPrivatePhotoState(3);
            // The timer is not stopped here. Its next tick finds less than one second left and
            // ends the countdown, which keeps state 3.
            photo->setRemainSeconds(0);
            sendPrivatePhotoReport(3, *secret, *photo);
            host_.reloadCellWithMessage(host_.messageForElement(*photo));
        }
    }
    viewer->deleteFromScreen();
    // The window's viewer may be a different one from the one held here, so the pointer is dropped
    // only when they match.
    if (viewer == privatePictureView_) {
        privatePictureView_.reset();
    }
    // Comes after the removal, as the locks follow what is on the window at that moment.
    updatePrivatePictureLocks();
}

// Holding a row passes the press to its cell, and letting go closes the viewer. The touch is
// resolved to a cell again on every call, so the cell under the finger at the end may differ from
// the first, or be missing.
void KSChatDialoguePictures::longPressAction(ui::GestureRecognizer& recognizer) {
    sequence_.check();
    const auto& table = host_.tableView();
    if (!table || table->isEditing()) {
        return;
    }
    const gfx::Point point = recognizer.locationInView(table.get());
    const auto path = table->indexPathForRowAtPoint(point);
    const auto cell = path ? std::dynamic_pointer_cast<KSBaseCell>(table->cellForRowAtIndexPath(*path)) : nullptr;
    const auto state = recognizer.state();
    if (state == ui::GestureRecognizerState::Began) {
        if (cell) {
            // A picture whose information failed is asked for again.
            if (const auto photo = KSChatDialoguePrivatePhotoOf(cell->item());
                photo && !cell->item()->isSend() && photo->remainSeconds() < 0) {
                getPrivateMessageFullInfo(photo);
            }
            cell->longPressActionBegin(point);
        }
    } else if (state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled) {
        if (cell && state == ui::GestureRecognizerState::Ended) {
            cell->longPressActionEnd(point);
        }
        // Runs even when no cell is under the finger or the gesture was cancelled, so a viewer
        // cannot stay open after the hold is over.
        if (const auto viewer = KSPrivatePictureView::findOnWindow(KSPrivatePictureView::applicationWindow())) {
            viewer->deleteFromScreen();
        }
        privatePictureView_.reset();
    }
    // Runs for every gesture state, since both the start and the end of a hold can change whether
    // a viewer is open.
    updatePrivatePictureLocks();
}

// The locks are worked out from the window each time instead of being switched on and off, so
// repeated calls do no harm. While a viewer is open, the bottom bar takes no touches and the user
// home flag is set.
void KSChatDialoguePictures::updatePrivatePictureLocks() {
    const bool open = KSPrivatePictureView::findOnWindow(KSPrivatePictureView::applicationWindow()) != nullptr;
    shouldForbidShowUserHome_ = open;
    if (const auto& bar = host_.bottomToolBar()) {
        bar->setUserInteractionEnabled(!open);
    }
}

void KSChatDialoguePictures::pickPrivatePicture() {
    sequence_.check();
    // Routes the picked image to the size check and the editor instead of straight to sending.
    isPickingPrivateImage_ = true;
    KNImagePickerController::presentFor(weak_from_this(), KNAssetsController::kPickerTypeOnePhoto,
                                        {.immediateReturn = true, .showLeftButton = true, .hideTagButton = true});
}

// Sends the edited picture with the viewing time chosen in the editor. It is scaled and encoded
// with the same limits as an ordinary photo, and nothing is sent if either step fails.
void KSChatDialoguePictures::sendPrivatePicture(KSPrivatePictureEditViewController& editor, const gfx::ImagePtr& image,
                                                const std::string& watermarkText) {
    sequence_.check();
    const auto scaled = gfx::ImageOps::upright(image, kPhotoMaxLength);
    const auto jpeg = scaled ? gfx::ImageEncoder::jpeg(*scaled, kPhotoJpegQuality) : std::nullopt;
    if (!jpeg) {
        return;
    }
    if (const auto member = KCUserSession::current()) {
        // An empty watermark is passed as unset, the same form the picker callback gives an
        // ordinary photo.
        member->chatController().sendPrivateMessageWithPhotoData(
            *jpeg, editor.showTime(), watermarkText.empty() ? std::nullopt : std::optional<std::string>(watermarkText),
            *host_.currentSession());
    }
}
