#pragma once
// What the queued photo and voice posts (KCPhotosUpload, KCPublishPost) share: the fields every such post
// signs, its signature, the multipart body it sends with the boundary "DmZo9UjKGfH", and the reading of its
// reply for the caller's callbacks.
//
// Body layout (CR LF line ends): each field as "--DmZo9UjKGfH", the part head with its name, a blank line, the
// value and a line end; then the file parts, each opened by "--DmZo9UjKGfH" (after a line end from the second
// on), with its head ("name" and ";filename=" without a blank between), its Content-Type and a blank line;
// then a line end and "--DmZo9UjKGfH--". Fields go in the dictionary's own order.
//
// Not for: the engine's generic multipart body (NetvaneOperation::addData, boundary "0xKhTmLbOuNdArY").

#include "KCCommon/KCError.h"
#include "KCCommon/Netvane/NetvaneOperation.h"

#include "platform/base/Value.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class KCPostForm {
public:
    static constexpr std::string_view kBoundary = "DmZo9UjKGfH";
    static constexpr std::string_view kContentType = "multipart/form-data; charset=UTF-8; boundary=DmZo9UjKGfH";
    static constexpr std::string_view kPhotoPartName = "data";
    static constexpr std::string_view kPhotoFileName = "tmp_filename.jpg";
    static constexpr std::string_view kPhotoContentType = "image/jpg";
    static constexpr std::string_view kVoicePartName = "voicedata";
    static constexpr std::string_view kVoiceFileName = "tmp_filename.mp3";

    struct FilePart {
        std::string_view name;
        std::string_view fileName;
        std::string_view contentType;
        std::span<const uint8_t> bytes;
    };

    // The current time in seconds since 1970 with its fraction ("%f"): the call_id, also the post's sendTime.
    static std::string callIdText();
    // api_key, call_id, client_info, v "1.0", session_key and format "json", replacing what the caller set.
    static void addCommonFields(base::Dictionary& pair, const std::string& callId);
    // "sig" over every field with the signed-in member's secret key (values cut at 50 for signing); the fixed
    // fallback text when no signature can be made.
    static void addSignature(base::Dictionary& pair, std::string_view fallback);

    static base::Bytes multipartBody(const base::Dictionary& fields, const std::vector<FilePart>& parts);

    using ReplyCallback = std::function<void(const base::Value& reply)>;
    using ErrorCallback = std::function<void(const KCError& error)>;
    // Hands a post's reply to the caller: a reply without "error_code" to onReply; a reply with it, and one
    // that is empty, no UTF-8 or no JSON (KCError code 1), to onError. Either callback may be empty.
    static void deliverReply(const std::optional<base::Bytes>& body, const ReplyCallback& onReply,
                             const ErrorCallback& onError);
    // The operation's error handler of a post: the transport error as a KCError to onError (when set).
    static NetvaneOperation::ErrorHandler transportErrorHandler(ErrorCallback onError);
};
