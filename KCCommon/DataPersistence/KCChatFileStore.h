#pragma once
// Where the chat voice recordings and picture thumbnails of the signed-in member live, and the clean-ups that
// delete a conversation's or a member's chat history together with its files:
//   <Documents>/chatfile/<uid>/<target>/[I]<id>.spx   ("I" for a recording the member sent)
// A relative chat path is the full path without <Documents>, so it begins with "/chatfile". The large
// emoticons lie in <Documents>/common/bigEmotion, shared by every member. The stored messages themselves
// belong to the chat message service, reached through KCUserChatServices.
//
// Not for: the message database (the chat core's), or other per-member files.
//
// Any thread: the operations run on the caller's thread and keep no state.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct KCChatFileStore {
    // The fields of a chat message, or of one element of its body (elementId set), that name its voice file.
    struct ChatFileOwner {
        uint64_t objectId = 0;
        std::optional<std::string> elementId;
        std::string userId;
        std::string targetUserId;
        bool isSend = false;
    };
    using ProgressBlock = std::function<void(float fraction)>;

    static std::string documentsDir();
    static std::string chatFileDir();
    // The conversation folder (not created).
    static std::string chatUserPath(std::string_view userId, std::string_view targetId);
    // The voice file of a message or an element; the conversation folder is created first.
    static std::string chatItemPathByMsgID(int64_t messageId, std::string_view userId, std::string_view targetId,
                                           bool fromSelf);
    static std::string chatResourcePathByElementId(std::string_view elementId, std::string_view userId,
                                                   std::string_view targetId, bool fromSelf);
    static std::string chatResourcePathForMessage(const ChatFileOwner& message);
    static std::string chatThumbnailImagePathWithOriginPath(std::string_view path);
    // "/chatfile/..." for a path under chatFileDir(); nothing otherwise.
    static std::optional<std::string> relativePathForChatFilePath(std::string_view path);
    // The full path of a "/chatfile/..." path; nothing for any other, or one that climbs out of the folder.
    static std::optional<std::string> fullPathForChatFileRelativePath(std::string_view relativePath);
    // <Documents>/common/bigEmotion, created when missing.
    static std::string bigEmotionPath();

    static void cleanChatFileOfTargetUser(std::string_view targetId);
    static void cleanChatMsgOfTargetUser(std::string_view targetId, bool cleanFile);
    static void deleteChatMsg(uint64_t localMessageId, std::string_view userId, std::string_view targetId,
                              bool fromSelf);
    static void deleteChatMsgElement(std::string_view elementId, std::string_view userId, std::string_view targetId,
                                     bool fromSelf);
    // Deletes every chat message and every entry of the member's chat folder but "DB", reporting the share done
    // after each removal.
    static void cleanChatMsgOfUser(std::string_view userId, const ProgressBlock& removeBlock);

private:
    // The voice file named `name` in a conversation folder; the folder is created when asked.
    static std::string chatVoicePath(std::string_view name, std::string_view userId, std::string_view targetId,
                                     bool fromSelf, bool createFolder);
};
