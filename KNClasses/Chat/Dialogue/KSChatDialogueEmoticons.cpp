/*
 * Hands chat cells their animated images without holding up the main thread. A request is answered
 * at once from the per-file cache, or returns null and starts work: a decode on a background queue
 * for a file, or a fetch by the message's summary when the file name is empty. Either result
 * reaches the cell as a notification named after its element id, so the cell has to observe that
 * name to get a late image. Fetched images do not enter the cache; decoded files do.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueEmoticons.h"

#include "KNClasses/Chat/Dialogue/KSGifEmotionCell.h"
#include "KNClasses/Chat/Dialogue/KSGifEmotionViewController.h"
#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"

#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/NavigationController.h"

namespace {

// Serial, so files are decoded one after another; the static makes all instances share the queue.
const base::DispatchQueue& KSChatDialogueGifQueue() {
    static base::NoDestructor<base::DispatchQueue> queue(base::DispatchQueue::createSerial("load_gif_in_cell"));
    return *queue;
}

// The image may be null, when even the error picture could not be built.
void KSChatDialoguePostGif(const std::string& elementId, std::shared_ptr<KNGifImage> image) {
    base::NotificationCenter::defaultCenter().post(std::string(KSGifEmotionCell::kUpdateNotificationPrefix) + elementId,
                                                   std::move(image));
}

} // namespace

void KSChatDialogueEmoticons::showFull(const KSChatMessage& message) {
    sequence_.check();
    const auto gif = message.lastElementAs<KSGifEmotionElement>();
    const auto navigation = host_.navigation();
    if (!gif || !navigation) {
        return;
    }
    auto viewer = KNBaseViewController::make<KSGifEmotionViewController>();
    viewer->initWithFile(gif->gifFilePath().value_or(""));
    navigation->pushViewController(viewer, true);
}

std::shared_ptr<KNGifImage> KSChatDialogueEmoticons::gifImage(const KSChatMessagePtr& message, const std::string& file,
                                                              const std::string& elementId) {
    sequence_.check();
    if (file.empty()) {
        if (!message) {
            return nullptr;
        }
        KNEmotionCacheManager::sharedInstance()->getExtraEmotionWithEscapeCode(
            message->summary(),
            [elementId](const KNExtraEmotion& result) { KSChatDialoguePostGif(elementId, result.picObject); },
            [elementId](const KCError&) {
                // The still error picture in the animation's place.
                std::shared_ptr<KNGifImage> error;
                // The picture is encoded to PNG because KNGifImage is built from bytes; if either
                // step fails, null is posted.
                if (const auto still = KCResManager::sharedInstance()->imageForKey("chat_emotion_error")) {
                    if (const auto bytes = gfx::ImageEncoder::png(*still)) {
                        error = KNGifImage::imageWithData(*bytes);
                    }
                }
                KSChatDialoguePostGif(elementId, error);
            });
        return nullptr;
    }
    if (const auto cached = gifImageViewCache_.find(file); cached != gifImageViewCache_.end()) {
        return cached->second;
    }
    std::weak_ptr<KSChatDialogueEmoticons> weak = weak_from_this();
    KSChatDialogueGifQueue().async([weak, file, elementId] {
        auto image = KNGifImage::imageWithContentsOfFile(file);
        if (!image) {
            return;
        }
        // Back to the main queue, because the cache is a plain map without a lock.
        base::mainQueue().async([weak, file, elementId, image] {
            // If the object has gone meanwhile, only the cache entry is skipped; the notification
            // still goes out.
            if (const auto emoticons = weak.lock()) {
                emoticons->gifImageViewCache_[file] = image;
            }
            KSChatDialoguePostGif(elementId, image);
        });
    });
    return nullptr;
}
