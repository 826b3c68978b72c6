#pragma once
// A queued post as the feature posts are written: a signed call of one API method (a status, a share), with
// a picture as the multipart part "data" (or a recording as "voicedata") when it carries one. Shared by the send-queue
// tests and the child program that the restart tests kill.

#include "KCCommon/KCBasePost.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCRequestSupport.h"

#include "KLBaseLibs/KLUtility.h"
#include "core/KCConfig.h"

#include "platform/base/Clock.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/gfx/Image.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class SendQueueTestPost final : public KCBasePost {
public:
    // Builds the post and hands it to the shared queue.
    static std::shared_ptr<SendQueueTestPost> queue(std::string_view method, base::Dictionary fields, std::string title,
                                                    int32_t itemType = KCPostState::kItemText,
                                                    std::optional<base::Bytes> photo = std::nullopt) {
        auto post = std::make_shared<SendQueueTestPost>();
        post->postState()->setTitle(std::move(title));
        post->postState()->setItemType(itemType);
        post->send(method, std::move(fields), std::move(photo));
        return post;
    }

    // A status post bound to its request and given its id, as the queue would, but not queued.
    static std::shared_ptr<SendQueueTestPost> unqueued(std::string text) {
        auto post = std::make_shared<SendQueueTestPost>();
        post->postState()->setTitle(text);
        post->bind("status/set", {{"status", base::Value(std::move(text))}});
        post->setFreezable(true);
        return post;
    }

    void send(std::string_view method, base::Dictionary fields, std::optional<base::Bytes> photo = std::nullopt) {
        bind(method, std::move(fields), std::move(photo));
        KCMainSendQueue::sharedMainQueue()->addToLinearQueue(sharedFromThisAs<KCBasePost>());
    }

    void bind(std::string_view method, base::Dictionary fields, std::optional<base::Bytes> photo = std::nullopt) {
        char callId[64];
        std::snprintf(callId, sizeof callId, "%f", base::Clock::currentNow());
        const auto user = KCMainUser::sharedInstance();
        const auto config = KCConfig::globalConfig();
        fields.set("api_key", base::Value(config->apiKey()));
        fields.set("call_id", base::Value(callId));
        fields.set("client_info", base::Value(config->clientInfo()));
        fields.set("v", base::Value("1.0"));
        fields.set("session_key", base::Value(user->sessionKey()));
        fields.set("format", base::Value("json"));
        fields.set("sig", base::Value(KLUtility::signature(fields, user->userSecretKey(), 50).value_or("")));
        postState()->setSendTime(callId);
        initWithURLString(KCRequestSupport::methodURL(method), std::move(fields), "POST");
        if (photo && uploadsVoice) {
            addData(std::move(*photo), "voicedata", "Audio/mp3", "tmp_filename.mp3");
        } else if (photo) {
            postState()->setThumbnails(gfx::Image::create(gfx::Bitmap::create(35, 35)));
            addData(std::move(*photo), "data", "image/jpg", "tmp_filename.jpg");
        }
    }

    // What the post publishes, to tell posts apart in the server's log.
    std::string text() const {
        const base::Dictionary fields = fieldsToBePosted();
        return std::string(fields.find("status").asString().value_or(""));
    }

    // Stands for a voice-status upload, whose progress the queue tracks.
    bool uploadsVoice = false;
    bool isUploadVoiceStatus() const override { return uploadsVoice; }

    std::shared_ptr<NetvaneOperation> copy() const override {
        auto post = std::make_shared<SendQueueTestPost>();
        copyPostInto(*post);
        post->uploadsVoice = uploadsVoice;
        return post;
    }
    std::string archiveClassName() const override { return "SendQueueTestPost"; }
};

inline const base::ArchiveRegistration sendQueueTestPostRegistration("SendQueueTestPost",
                                                                     [](base::KeyedUnarchiver& coder) {
                                                                         auto post =
                                                                             std::make_shared<SendQueueTestPost>();
                                                                         post->decodePostWithCoder(coder);
                                                                         return post;
                                                                     });
