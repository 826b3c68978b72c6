#pragma once
// The conversation's animated emoticons: decoded off the main thread and kept per file while the screen lives,
// fetched by their code when there is no file; a tapped one shown full screen.
//
// Main thread only; decoding runs on its own serial queue.

#include "KNClasses/Chat/Dialogue/KSChatDialogueHost.h"
#include "platform/base/SequenceChecker.h"

#include <map>
#include <memory>
#include <string>

class KNGifImage;

class KSChatDialogueEmoticons final : public std::enable_shared_from_this<KSChatDialogueEmoticons> {
public:
    explicit KSChatDialogueEmoticons(KSChatDialogueHost& host) : host_(host) {}

    // The decoded animation of a file from the cache; else nothing now, and the cell hears of it by its
    // element's update notification once decoded (or fetched, for an emoticon without a file).
    std::shared_ptr<KNGifImage> gifImage(const KSChatMessagePtr& message, const std::string& file,
                                         const std::string& elementId);
    void showFull(const KSChatMessage& message);

private:
    KSChatDialogueHost& host_;
    std::map<std::string, std::shared_ptr<KNGifImage>> gifImageViewCache_;
    base::SequenceChecker sequence_;
};
