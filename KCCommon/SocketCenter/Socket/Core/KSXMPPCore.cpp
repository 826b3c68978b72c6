/*
 * Receives stanzas from the socket, decides on one serial queue which road each takes, and fans
 * the rest out to the processors. Feed and notice stanzas are turned back into XML text and given
 * to the net control center, so no processor sees them. Other stanzas are posted to every
 * processor's own queue, so one processor does not wait for another; those made with the message
 * sync share a single one. registerProcess() has to run before the first stanza, which
 * sharedInstance() sees to.
 */
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPCore.h"
#include "KCCommon/KCUserSession.h"

#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPProcessors.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/WeakCallback.h"

std::shared_ptr<KSXMPPCore> KSXMPPCore::sharedInstance() {
    return base::SharedInstance<KSXMPPCore>::get([] {
        auto core = std::make_shared<KSXMPPCore>();
        // Registered inside the factory, so sharedInstance() does not hand out a core whose
        // processor list is still empty.
        core->registerProcess();
        return core;
    });
}

void KSXMPPCore::install() {
    // The handler holds the core weakly: once the core is gone, stanzas that still arrive are
    // dropped instead of reaching a dead object.
    const std::weak_ptr<KSXMPPCore> core = sharedInstance();
    KSAsycSocket::sharedInstance()->setStanzaHandler([core](const KSXMLNodePtr& element) {
        if (auto self = core.lock()) {
            self->didReadElement(element);
        }
    });
}

void KSXMPPCore::resetForTesting() {
    if (const auto old = base::SharedInstance<KSXMPPCore>::take()) {
        old->drain();
    }
}

KSXMPPCore::KSXMPPCore() = default;

void KSXMPPCore::registerProcess() {
    const auto& sync = messageSync_;
    // The last three share one class and differ in the content name they are made with; the same
    // three names count as weak in the message sync's saveMessage().
    processors_ = {
        std::make_shared<KSXMPPProcessMessage>(),
        std::make_shared<KSXMPPProcessMessageRichBody>(sync),
        std::make_shared<KSXMPPProcessIqLatestMsgs>(sync),
        std::make_shared<KSXMPPProcessIqHistoryMsgs>(sync),
        std::make_shared<KSXMPPProcessAckSr>(sync),
        std::make_shared<KSXMPPProcessPresenceSn>(sync),
        std::make_shared<KSXMPPProcessIqLatestUserMessages>(sync),
        std::make_shared<KSXMPPProcessIqMuc>(),
        std::make_shared<KSXMPPProcessIqBlockStranger>(),
        std::make_shared<KSXMPPProcessPresenceMuc>(),
        std::make_shared<KSXMPPProcessPresenceSnMsg>(),
        std::make_shared<KSXMPPProcessMessageWeak>("KSXMPPProcessMessageInfo", "info", sync),
        std::make_shared<KSXMPPProcessMessageWeak>("KSXMPPProcessMessageError", "error", sync),
        std::make_shared<KSXMPPProcessMessageWeak>("KSXMPPProcessMessageAlert", "alert", sync),
    };
}

void KSXMPPCore::didReadElement(const KSXMLNodePtr& element) {
    if (!element) {
        return;
    }
    // A caller already on the core queue is served at once, ahead of stanzas still waiting in it;
    // other callers are queued.
    if (coreQueue_.isCurrent()) {
        classify(element);
        return;
    }
    base::postWeak(coreQueue_, this, [element](KSXMPPCore& self) { self.classify(element); });
}

void KSXMPPCore::classify(const KSXMLNodePtr& element) {
    const std::string& name = element->name();
    const auto type = element->attributeStringValue("type");
    if (KNDispatchCenter::isXmlNotifyMsg(name, type) ||
        KNDispatchCenter::isXmlNewsFeedMsg(name, type, element->attributeStringValue("feed")) ||
        KNDispatchCenter::isXmlNewsFeedStatus(name, type)) {
        // With nobody signed in the notice is dropped, and it is not offered to the processors
        // either.
        if (const auto member = KCUserSession::current()) {
            member->netControlCenter().mockResponse(element->XMLString());
        }
        return;
    }
    processXMPPElement(element);
}

void KSXMPPCore::processXMPPElement(const KSXMLNodePtr& element) {
    const std::string& name = element->name();
    for (const auto& processor : processors_) {
        // Each task wraps the same element in its own typed object. An element with another name
        // than these four is posted nowhere, and a processor that is gone by the time its task
        // would run is skipped.
        const std::weak_ptr<KSXMPPProcess> weak = processor;
        if (name == "message") {
            base::postWeak(processor->processQueue(), weak,
                           [element](KSXMPPProcess& p) { p.didReceiveXMPPMessage(KSXMPPMessage(element)); });
        } else if (name == "iq") {
            base::postWeak(processor->processQueue(), weak,
                           [element](KSXMPPProcess& p) { p.didReceiveXMPPIq(KSXMPPIq(element)); });
        } else if (name == "presence") {
            base::postWeak(processor->processQueue(), weak,
                           [element](KSXMPPProcess& p) { p.didReceiveXMPPPresence(KSXMPPPresence(element)); });
        } else if (name == "ack") {
            base::postWeak(processor->processQueue(), weak,
                           [element](KSXMPPProcess& p) { p.didReceiveXMPPAck(KSXMPPAck(element)); });
        }
    }
}

void KSXMPPCore::drain() const {
    // Work moves from the core to the processors to the sync: drain in that order, twice, so that work one
    // stage hands back (the dictionary road) is done too.
    for (int round = 0; round < 2; ++round) {
        coreQueue_.drain();
        for (const auto& processor : processors_) {
            processor->processQueue().drain();
        }
        messageSync_->syncQueue().drain();
    }
}
