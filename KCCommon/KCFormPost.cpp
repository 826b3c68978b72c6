/*
 * Builds a signed form post and puts it in line on the main send queue. sendQuery completes the
 * fields, remembers the member's secret and queues the post. The encoder reads that secret later,
 * when the body is built, so it has to be set before the post is queued.
 */
#include "KCCommon/KCFormPost.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPostForm.h"
#include "KCCommon/KCPostState.h"
#include "KCCommon/KCRequestSupport.h"

void KCFormPost::markSendTime(int32_t itemType) {
    postState()->setItemType(itemType);
    postState()->setSendTime(KCPostForm::callIdText());
}

void KCFormPost::sendQuery(base::Dictionary params, std::string_view method) {
    sequence_.check();
    params.set("call_id", KCPostForm::callIdText());
    params.set("session_key", KCMainUser::sharedInstance()->sessionKey());
    // call_id is left out of this list because it is already set above.
    KCRequestSupport::addCommonParameters(params, {"format", "api_key", "v", "uniq_id", "client_info", "gz", "misc"});
    secret_ = KCMainUser::sharedInstance()->userSecretKey().value_or("");
    initWithURLString(KCRequestSupport::methodURL(method), std::move(params), "POST");
    KCMainSendQueue::sharedMainQueue()->addToLinearQueue(sharedFromThisAs<KCBasePost>());
}

NetvaneOperation::EncodingHandler KCFormPost::postDataEncodingHandler() const {
    // A post read back from its archive signs with the member signed in then.
    return KCRequestSupport::formEncoder(secret_.empty() ? KCMainUser::sharedInstance()->userSecretKey().value_or("")
                                                         : secret_);
}

// The secret travels with the fields: without it the copy would sign with whichever member is
// signed in when its body is built.
void KCFormPost::copyFormInto(KCFormPost& target) const {
    copyPostInto(target);
    target.pair_ = pair_;
    target.hasPair_ = hasPair_;
    target.secret_ = secret_;
}
