/*
 * Sends one signed API call and hands its outcome to one of two callbacks. sendQuery takes the
 * signing secret out of the fields, adds the common parameters and queues the operation. A reply
 * goes through handleReply, which passes it to onCompletion or to reportError; a network error
 * goes straight to reportError.
 */
#include "KCCommon/KCGeneralRequestAssistant.h"

#include "KCCommon/KCRequestSupport.h"

#include "platform/base/MainThread.h"

KCGeneralRequestAssistant::KCGeneralRequestAssistant() = default;

KCGeneralRequestAssistant::~KCGeneralRequestAssistant() = default;

std::shared_ptr<KCGeneralRequestAssistant> KCGeneralRequestAssistant::requestAssistant() {
    return std::make_shared<KCGeneralRequestAssistant>();
}

void KCGeneralRequestAssistant::sendQuery(const std::optional<base::Dictionary>& params, std::string_view method) {
    sequence_.check();
    base::assertMainThread();
    auto self = KCRequestSupport::retained(*this);
    fields_ = params.value_or(base::Dictionary{});
    // Taken out before the form is built, so that the secret is neither sent nor left in fields().
    auto secret = KCRequestSupport::takeParameter(fields_, kSecretParameter);
    if (!secret) {
        secret = KCRequestSupport::defaultSecret();
    }
    if (method != "app/getInfo") {
        KCRequestSupport::addCommonParameters(fields_, {"api_key", "uniq_id", "format", "client_info", "call_id"});
    }
    KCRequestSupport::addCommonParameters(fields_, {"v", "gz", "misc"});

    // Signing in and out report every code to their caller; they are the way back from a dead session. The
    // calling application's information is signed with that application's secret: its codes say nothing about
    // the member's session.
    const bool signInAgainApplies = method != "client/login" && method != "client/logout" && method != "app/getInfo";
    auto operation = KCRequestSupport::formPost(
        KCRequestSupport::methodURL(method), fields_, KCRequestSupport::formEncoder(std::move(*secret)),
        [self, signInAgainApplies](const std::shared_ptr<NetvaneOperation>& finished) {
            self->handleReply(*finished, signInAgainApplies);
        },
        [self](const net::Error& error) { self->reportError(KCError::errorWithNSError(error)); });
    // operation_ is weak: the operation's callbacks hold this assistant, and a strong pointer back
    // would close a cycle that keeps both alive.
    operation_ = operation;
    enqueueOperation(operation);
}

void KCGeneralRequestAssistant::cancelRequest() {
    sequence_.check();
    base::assertMainThread();
    // The operation's callbacks may hold the last reference to this assistant, so it is held here
    // until the cancel has returned.
    auto keepAlive = weak_from_this().lock();
    KCRequestSupport::cancelCall(operation_);
}

void KCGeneralRequestAssistant::handleReply(const NetvaneOperation& finished, bool signInAgainApplies) {
    sequence_.check();
    base::assertMainThread();
    // Cleared before the callback runs: a callback that sends again sets a new operation_, which a
    // later reset would lose.
    operation_.reset();
    KCRequestSupport::dispatch(
        KCRequestSupport::readReply(finished.responseData(), KCReplyParser::Arrays::FirstElement, signInAgainApplies),
        [this](const base::Value& result) {
            // A copy is called, so that a callback which installs another one does not destroy the
            // function it is running in.
            if (auto callback = onCompletion_) {
                callback(result);
            }
        },
        [this](const KCError& error) { reportError(error); });
}

void KCGeneralRequestAssistant::reportError(const KCError& error) {
    sequence_.check();
    operation_.reset();
    if (auto callback = onError_) {
        callback(error);
    }
}
