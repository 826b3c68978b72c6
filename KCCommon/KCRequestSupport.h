#pragma once
// The pieces every signed API call shares, whichever request layer sends it (KCBaseRequest and its batch
// and share subclasses, KCGeneralRequestAssistant): the signing secret, the common parameters, the signed
// form body, and the reading of a reply into a result, an error or a sign-in-again notice.
//
// Main thread, except the body encoder, which the engine calls on its worker when the operation starts.

#include "KCCommon/KCError.h"
#include "KCCommon/KCReplyParser.h"
#include "KCCommon/Netvane/NetvaneOperation.h"

#include "platform/base/MainThread.h"
#include "platform/base/Value.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCRequestSupport {
public:
    // Values longer than this many UTF-16 units are cut for signing only.
    static constexpr int kSignatureValueLimit = 50;
    static constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";

    // The signed-in member's secret key, else the application's.
    static std::string defaultSecret();
    // Adds each named common parameter that the fields lack: "api_key", "v", "uniq_id", "format",
    // "client_info", "call_id", "gz", "misc" (left out while no action log provides it).
    static void addCommonParameters(base::Dictionary& fields, std::initializer_list<std::string_view> keys);
    // The configured API URL, "/" and the method.
    static std::string methodURL(std::string_view method);
    // The body encoder of one call: every field URL-encoded, then "sig" over them with this secret.
    static NetvaneOperation::EncodingHandler formEncoder(std::string secret);
    // Takes the named parameter out of the fields, as text; nothing when they lack it.
    static std::optional<std::string> takeParameter(base::Dictionary& fields, std::string_view key);
    // A POST of the fields to the URL, ready to queue: its form body built by the encoder when it starts, its
    // outcome handed to the handlers; `identifier` names the call for its owner.
    static std::shared_ptr<NetvaneOperation> formPost(const std::string& url, const base::Dictionary& fields,
                                                      NetvaneOperation::EncodingHandler encoder,
                                                      NetvaneOperation::CompletionHandler completion,
                                                      NetvaneOperation::ErrorHandler error,
                                                      std::optional<std::string> identifier = std::nullopt);
    // Cancels the call in flight, if any, and forgets it; none of its handlers runs afterwards.
    static void cancelCall(std::weak_ptr<NetvaneOperation>& call);
    // The request layer as the handlers of its calls hold it; a layer not owned by a std::shared_ptr cannot
    // send (a programming error).
    template <class Layer> static std::shared_ptr<Layer> retained(Layer& layer) {
        auto self = std::static_pointer_cast<Layer>(layer.weak_from_this().lock());
        if (!self) {
            base::fatalMisuse("a request must be held by std::shared_ptr before it sends");
        }
        return self;
    }

    struct Reply {
        enum class Kind { Result, Error, SignInAgain };
        Kind kind = Kind::Result;
        base::Value result;
        KCError error;
    };
    // Reads a reply body. A body that is empty, not UTF-8, no JSON or inflates past the cap is the client
    // error 1. A dictionary
    // with "error_code" is an error; a sign-in-again code is SignInAgain when `signInAgainApplies`.
    static Reply readReply(const std::optional<base::Bytes>& body, KCReplyParser::Arrays arrays,
                           bool signInAgainApplies);
    // Posts kNotificationShowAlertLogin with the code.
    static void postSignInAgain(int64_t code);
    // Hands a read reply on: the sign-in-again notice, the error, or the result.
    static void dispatch(Reply reply, const std::function<void(base::Value result)>& onResult,
                         const std::function<void(const KCError& error)>& onError);
};
