/*
 * Builds the paths of chat voice files, thumbnails and the large-emoticon folder, and deletes
 * conversations together with their files. Paths are composed afresh from the document folder on
 * each call, and chatVoicePath names a recording for saving and deleting alike. Building a path
 * does not check its ids, so the code that creates or deletes inside the chat folder first tests
 * the ids with isPlainComponent or the finished path with liesInChatFolder. Messages are removed
 * through KCUserChatServices and files through FileManager.
 */
#include "KCCommon/DataPersistence/KCChatFileStore.h"

#include "KCCommon/DataPersistence/KCPersistenceFiles.h"
#include "KCCommon/DataPersistence/KCUserChatServices.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/FileManager.h"
#include "platform/base/Log.h"

#include <system_error>

namespace {

constexpr std::string_view kChatFileFolder = "chatfile";
constexpr std::string_view kBigEmotionFolder = "bigEmotion";
constexpr std::string_view kDatabaseFolder = "DB";
constexpr std::string_view kSentPrefix = "I";
constexpr std::string_view kVoiceExtension = ".spx";
constexpr std::string_view kThumbnailSuffix = "thumb";

// Ids name folders: anything that could climb out of the chat folder names none.
bool isPlainComponent(std::string_view text) {
    // 42 passes; an empty id, .. and a/b do not, since joined into a path they would name some
    // other folder than the one meant.
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string_view::npos;
}

// A path that stays inside the chat folder once "." and ".." are resolved.
bool liesInChatFolder(const std::filesystem::path& path) {
    const auto folder = std::filesystem::path(KCChatFileStore::chatFileDir()).lexically_normal();
    const auto relative = path.lexically_normal().lexically_relative(folder);
    // With /D/chatfile as the folder, /D/chatfile/1/../2 becomes 2 and passes, while
    // /D/chatfile/../x becomes ../x and fails. The folder itself becomes a single dot and fails
    // too, so removeIfPresent cannot take away the whole chat folder. The test works on the text
    // of the path, so the file need not exist.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

void removeIfPresent(const std::filesystem::path& path) {
    if (liesInChatFolder(path) && base::FileManager::fileExists(path)) {
        (void)base::FileManager::remove(path);
    }
}

} // namespace

std::string KCChatFileStore::documentsDir() {
    return KCMainUser::documentPath().string();
}

std::string KCChatFileStore::chatFileDir() {
    return (KCMainUser::documentPath() / kChatFileFolder).string();
}

std::string KCChatFileStore::chatUserPath(std::string_view userId, std::string_view targetId) {
    return chatFileDir() + "/" + std::string(userId) + "/" + std::string(targetId);
}

// For user 42, target 77 and name 15 the file is I15.spx when sent and 15.spx when received, both
// in 42/77. The folder is created only if both ids are plain; the path comes back either way.
std::string KCChatFileStore::chatVoicePath(std::string_view name, std::string_view userId, std::string_view targetId,
                                           bool fromSelf, bool createFolder) {
    const std::string folder = chatUserPath(userId, targetId);
    if (createFolder && isPlainComponent(userId) && isPlainComponent(targetId)) {
        (void)base::FileManager::createDirectories(folder); // a failure shows when the recording is written
    }
    return folder + "/" + std::string(fromSelf ? kSentPrefix : "") + std::string(name) + std::string(kVoiceExtension);
}

// Asking for the path already creates the conversation folder, so a recording can be written there
// without a further step.
std::string KCChatFileStore::chatItemPathByMsgID(int64_t messageId, std::string_view userId, std::string_view targetId,
                                                 bool fromSelf) {
    return chatVoicePath(std::to_string(messageId), userId, targetId, fromSelf, true);
}

std::string KCChatFileStore::chatResourcePathByElementId(std::string_view elementId, std::string_view userId,
                                                         std::string_view targetId, bool fromSelf) {
    return chatVoicePath(elementId, userId, targetId, fromSelf, true);
}

std::string KCChatFileStore::chatResourcePathForMessage(const ChatFileOwner& message) {
    // An element id wins over the message id, so that several recordings in one message get a file
    // each.
    if (message.elementId) {
        return chatResourcePathByElementId(*message.elementId, message.userId, message.targetUserId, message.isSend);
    }
    return chatItemPathByMsgID(static_cast<int64_t>(message.objectId), message.userId, message.targetUserId,
                               message.isSend);
}

// The suffix goes behind the whole name, extension included: 15.png gives 15.pngthumb.
std::string KCChatFileStore::chatThumbnailImagePathWithOriginPath(std::string_view path) {
    return std::string(path) + std::string(kThumbnailSuffix);
}

std::optional<std::string> KCChatFileStore::relativePathForChatFilePath(std::string_view path) {
    if (!path.starts_with(chatFileDir())) {
        return std::nullopt;
    }
    // Cuts off the document folder but keeps the slash after it: with /D as that folder,
    // /D/chatfile/42/77/15.spx becomes /chatfile/42/77/15.spx, which
    // fullPathForChatFileRelativePath can join again.
    return std::string(path.substr(documentsDir().size()));
}

std::optional<std::string> KCChatFileStore::fullPathForChatFileRelativePath(std::string_view relativePath) {
    const std::string prefix = "/" + std::string(kChatFileFolder);
    if (!relativePath.starts_with(prefix)) {
        return std::nullopt;
    }
    std::string full = documentsDir() + std::string(relativePath);
    // The prefix alone is not enough: /chatfile/../x and /chatfile2/x begin with it too, yet lead
    // out of the folder.
    if (!liesInChatFolder(full)) {
        return std::nullopt;
    }
    return full;
}

std::string KCChatFileStore::bigEmotionPath() {
    const auto folder = KCMainUser::commonPath() / kBigEmotionFolder;
    (void)base::FileManager::createDirectories(folder);
    return folder.string();
}

// ===== Clean-ups =====

void KCChatFileStore::cleanChatFileOfTargetUser(std::string_view targetId) {
    const int64_t userId = KCPersistenceFiles::currentUserId();
    // Id 0 means no member, and an odd target could widen the deletion beyond one conversation, so
    // both end here.
    if (userId == 0 || !isPlainComponent(targetId)) {
        return;
    }
    const std::filesystem::path folder = chatUserPath(std::to_string(userId), targetId);
    if (!base::FileManager::fileExists(folder)) {
        return;
    }
    if (const auto status = base::FileManager::remove(folder); !status) {
        base::log(base::LogLevel::Warning, "Dedid DEL FILE ERROR:" + status.error().message());
    }
}

// The two halves are independent: without a chat service the files can still go, and without
// cleanFile they stay when the messages are deleted.
void KCChatFileStore::cleanChatMsgOfTargetUser(std::string_view targetId, bool cleanFile) {
    if (auto services = KCUserChatServices::current()) {
        (void)services->deleteMessagesWithTargetUserId(targetId);
    }
    if (cleanFile) {
        cleanChatFileOfTargetUser(targetId);
    }
}

void KCChatFileStore::deleteChatMsg(uint64_t localMessageId, std::string_view userId, std::string_view targetId,
                                    bool fromSelf) {
    auto services = KCUserChatServices::current();
    if (!services) {
        return;
    }
    // The element ids are looked up through the stored message, so they have to be fetched before
    // it is deleted; they are what names the files.
    if (const auto elementIds = services->elementIdsOfMessageWithLocalMessageId(localMessageId)) {
        for (const auto& elementId : *elementIds) {
            deleteChatMsgElement(elementId, userId, targetId, fromSelf);
        }
    }
    (void)services->deleteMessageWithLocalMessageId(localMessageId);
}

void KCChatFileStore::deleteChatMsgElement(std::string_view elementId, std::string_view userId,
                                           std::string_view targetId, bool fromSelf) {
    // The path is built without creating the folder, as a deletion should not leave a new empty
    // one behind.
    removeIfPresent(chatVoicePath(elementId, userId, targetId, fromSelf, false));
}

void KCChatFileStore::cleanChatMsgOfUser(std::string_view userId, const ProgressBlock& removeBlock) {
    if (auto services = KCUserChatServices::current()) {
        (void)services->deleteAllMessages();
    }
    // An empty or odd id would name the folder of every member.
    if (!isPlainComponent(userId)) {
        return;
    }
    const std::filesystem::path folder = chatFileDir() + "/" + std::string(userId);
    // Entries are collected before the first removal, because removing from a folder while an
    // iterator walks it leaves open which entries it still shows.
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    // The error_code forms report instead of throwing: a missing folder gives an empty list, and
    // an error on the way ends the walk with what was found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    const size_t total = entries.empty() ? 1 : entries.size();
    size_t removed = 0;
    for (const auto& entry : entries) {
        if (entry.filename() == kDatabaseFolder) {
            continue;
        }
        (void)base::FileManager::remove(entry);
        ++removed;
        if (removeBlock) {
            removeBlock(static_cast<float>(removed) / static_cast<float>(total));
        }
    }
}
