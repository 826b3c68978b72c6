#pragma once
// A member's chat connection spoken by hand: log in, send a message and wait for its acknowledgement, send any
// stanza and read what arrives.

#include "tests/server/RawConnection.h"

#include "server/ApiSignature.h"
#include "server/SessionStore.h"

#include <optional>
#include <string>

namespace servertest {

class ChatWire {
public:
    explicit ChatWire(int port) : wire_(port) {}

    bool logIn(const server::Session& session) {
        if (!wire_.send("<stream:stream to='talk.kelvor.com' xmlns='jabber:client' "
                        "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>") ||
            !wire_.readUntil("</stream:features>") ||
            !wire_.send("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='SECRET_KEY'>" +
                        std::to_string(session.uid) + "</auth>") ||
            !wire_.readUntil("<auth"))
            return false;
        auto challenge = wire_.readUntil("</auth>");
        if (!challenge)
            return false;
        const std::string text =
            challenge->substr(challenge->find('>') + 1, challenge->size() - 7 - 1 - challenge->find('>'));
        return wire_.send("<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                          server::ApiSignature::md5Hex(text + session.secretKey) + "</response>") &&
               wire_.readUntil("<success") && wire_.readUntil("/>");
    }
    // The message key of the acknowledgement. `to`: a member's or a room's address; a room's messages go as
    // "muc".
    std::optional<std::string> message(const std::string& body, const std::string& localId,
                                       const std::string& to = "200000002@talk.kelvor.com",
                                       const std::string& type = "chat") {
        if (!wire_.send("<message to='" + to + "' type='" + type + "'><richbody localid='" + localId + "'>" + body +
                        "</richbody></message>") ||
            !wire_.readUntil("<ack"))
            return std::nullopt;
        auto ack = wire_.readUntil("/>");
        if (!ack)
            return std::nullopt;
        const size_t key = ack->find("msgkey='");
        return ack->substr(key + 8, ack->find('\'', key + 8) - key - 8);
    }
    bool send(const std::string& text) { return wire_.send(text); }
    std::optional<std::string> readUntil(const std::string& mark) { return wire_.readUntil(mark); }

private:
    RawConnection wire_;
};

} // namespace servertest
