// Typed stanza views and the compact XML form, over trees parsed as the stream delivers them.

#include "KCCommon/SocketCenter/Socket/KSXMPPElement.h"
#include "KCCommon/SocketCenter/Socket/KSXMPPProcess.h"

#include "KCCommon/KCMainUser.h"
#include "platform/base/FileLocations.h"
#include "platform/base/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a text that fails
// to parse is named in the failure output.
KSXMPPMessage message(const std::string& xml) {
    auto node = KSXMLNode::parseDocument(xml);
    EXPECT_TRUE(node) << xml;
    return KSXMPPElement::messageFromElement(node);
}

// The id is what stands before the first @, and the domain runs from there to the next @ or slash.
// Both are lowercased, beyond ASCII too: 'Ä12@Talk/Ü' gives "ä12" and "talk". Without an @ the
// whole value is the id.
TEST(KSXMPPElementTest, AddressesSplitIntoIdAndDomain) {
    struct Case {
        std::string attributes;
        std::string toUid;
        std::string toDomain;
    };
    const std::vector<Case> cases = {
        {"to='12345@Talk.Kelvor.com/phone'", "12345", "talk.kelvor.com"},
        {"to='12345'", "12345", ""},
        {"to='12345@talk@other/phone'", "12345", "talk"},
        {"to='@talk.kelvor.com'", "", "talk.kelvor.com"},
        {"to='12345@'", "12345", ""},
        {"to='Ä12@Talk/Ü'", "ä12", "talk"},
        {"", "", ""},
        {"to=''", "", ""},
    };
    for (const auto& c : cases) {
        const auto m = message("<message " + c.attributes + "/>");
        EXPECT_EQ(m.toUidString(), c.toUid) << c.attributes;
        EXPECT_EQ(m.toDomainString(), c.toDomain) << c.attributes;
    }
    // The split views give "" for a missing attribute as well as for an empty one; toString()
    // tells a missing one apart by having no value.
    EXPECT_FALSE(message("<message/>").toString().has_value());
}

// A message's type loses its case and its _self or _retry suffix, so CHAT_SELF and chat_retry both
// become "chat". A type that is neither chat nor muc, such as error, stays and answers false to
// both questions.
TEST(KSXMPPElementTest, MessageTypesAreNormalised) {
    struct Case {
        std::string type;
        std::optional<std::string> normalised;
        bool chat;
        bool muc;
    };
    const std::vector<Case> cases = {
        {"CHAT_SELF", "chat", true, false}, {"chat_retry", "chat", true, false}, {"muc_self", "muc", false, true},
        {"Muc", "muc", false, true},        {"error", "error", false, false},
    };
    for (const auto& c : cases) {
        const auto m = message("<message type='" + c.type + "'/>");
        EXPECT_EQ(m.typeString(), c.normalised) << c.type;
        EXPECT_EQ(m.typeIsChat(), c.chat) << c.type;
        EXPECT_EQ(m.typeIsMuc(), c.muc) << c.type;
    }
    // The base view reads the attribute as it is.
    EXPECT_EQ(KSXMPPElement::iqFromElement(KSXMLNode::parseDocument("<iq type='CHAT_SELF'/>")).typeString(),
              std::optional<std::string>("chat_self"));
}

// '01' counts as 1, which a plain text comparison would miss, while 'true' is no number and reads
// as false.
TEST(KSXMPPElementTest, LocalMockIsReadAsANumber) {
    EXPECT_TRUE(message("<message localmock='1'/>").isLocalMock());
    EXPECT_TRUE(message("<message localmock='01'/>").isLocalMock());
    EXPECT_FALSE(message("<message localmock='true'/>").isLocalMock());
    EXPECT_FALSE(message("<message/>").isLocalMock());
}

TEST(KSXMPPElementTest, ContentChildIsTheFirstChildThatIsNotBody) {
    // The body is passed over and richbody becomes the content child. Its local id is lowered to
    // "ab7" by the getter, but the XML form keeps 'AB7' as it was sent.
    const auto rich = message("<message><body>x</body><richbody type='1' localid='AB7'><font size='14'>a&lt;b</font>"
                              "</richbody></message>");
    EXPECT_EQ(rich.childNodeNameString(), "richbody");
    EXPECT_EQ(rich.childNodeLocalIdString(), std::optional<std::string>("ab7"));
    EXPECT_EQ(rich.childNodeTypeString(), std::optional<std::string>("1"));
    EXPECT_EQ(rich.childNodeXmlString(), "<richbody type='1' localid='AB7'><font size='14'>a&lt;b</font></richbody>");

    // The body is recognised whatever its case, so an upper-case BODY is skipped as well.
    EXPECT_EQ(message("<message><BODY>x</BODY><richbody/></message>").childNodeNameString(), "richbody");

    // With no content child at all, the local id is an empty string that is present. A child that
    // lacks the attribute, as below, gives no value instead, so callers can tell the two apart.
    const auto bodyOnly = message("<message><body>x</body></message>");
    EXPECT_EQ(bodyOnly.childNodeNameString(), "");
    EXPECT_EQ(bodyOnly.childNodeLocalIdString(), std::optional<std::string>(""));
    EXPECT_EQ(bodyOnly.childNodeXmlString(), "");

    const auto lacking = message("<message><info/></message>");
    EXPECT_FALSE(lacking.childNodeLocalIdString().has_value());

    // Text nodes count too.
    const auto text = message("<message><body/>hello<richbody/></message>");
    // The text between the two elements comes before richbody and is therefore chosen; its XML
    // form is the text itself.
    EXPECT_EQ(text.childNodeXmlString(), "hello");
}

// Double quotes around attributes become single ones, and the namespace declaration is left out.
// The escaped &lt; has to be escaped again on output, or the result would no longer parse.
TEST(KSXMPPElementTest, CompactFormUsesSingleQuotesAndNeverSelfCloses) {
    auto node = KSXMLNode::parseDocument("<font size=\"14\" color='#000' xmlns:k='urn:k'>a&lt;b</font>");
    EXPECT_EQ(node->KVXMLString(), "<font size='14' color='#000'>a&lt;b</font>");
    EXPECT_EQ(KSXMLNode::parseDocument("<x/>")->KVXMLString(), "<x></x>");
    // Since single quotes delimit the values here, an apostrophe inside one must be written as
    // &apos;.
    EXPECT_EQ(KSXMLNode::parseDocument("<x a=\"it's &quot;q&quot; &amp; &lt;\"/>")->KVXMLString(),
              "<x a='it&apos;s &quot;q&quot; &amp; &lt;'></x>");
    EXPECT_EQ(KSXMLNode::parseDocument("<x><!--c--><y>1</y></x>")->KVXMLString(), "<x><!--c--><y>1</y></x>");
    // Mismatched tags and empty input give a null node, not a partial tree.
    EXPECT_FALSE(KSXMLNode::parseDocument("<x><y></x>"));
    EXPECT_FALSE(KSXMLNode::parseDocument(""));
}

// The second processor is handed the queue of the first, so a block on that queue counts as inside
// for both. The third has a queue of its own and does not recognise it. The test thread itself is
// on neither.
TEST(KSXMPPProcessTest, EachProcessorKnowsItsOwnQueue) {
    KSXMPPProcess own("KSMessageProcess");
    KSXMPPProcess shared("KSAckProcess", own.processQueue());
    EXPECT_EQ(own.processQueue().name(), "KSMessageProcess");
    EXPECT_FALSE(own.isInProcessQueue());
    EXPECT_TRUE(own.processQueue().sync([&] { return own.isInProcessQueue() && shared.isInProcessQueue(); }));
    KSXMPPProcess other("KSIqProcess");
    EXPECT_FALSE(own.processQueue().sync([&] { return other.isInProcessQueue(); }));
}

class KSXMPPPartnerTest : public ::testing::Test {
protected:
    // The file locations are pointed at the temporary directory before the defaults and the user
    // singleton are touched, and the last login id is removed so that no earlier value is left
    // when the user is set.
    KSXMPPPartnerTest() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        // The id is 2^32 + 101, so code that cut ids to 32 bits would see 101 and fail to
        // recognise the user's own messages.
        KCMainUser::sharedInstance()->setUserId(int64_t{4294967397});
    }
    testsupport::TempDir dir;
};

// The partner is whichever address is not the signed-in user: the receiver of an own message, the
// sender of an incoming one. If neither side is the user the result is empty. For a muc message it
// is the room's id, here 88.
TEST_F(KSXMPPPartnerTest, PartnerIsTheOtherSideOrTheRoom) {
    struct Case {
        std::string attributes;
        std::string partner;
    };
    const std::vector<Case> cases = {
        {"from='4294967397@talk.kelvor.com' to='200000002@talk.kelvor.com' type='chat'", "200000002"},
        {"from='200000002@talk.kelvor.com/phone' to='4294967397@talk.kelvor.com' type='chat_retry'", "200000002"},
        {"from='200000002@talk.kelvor.com' to='200000003@talk.kelvor.com' type='chat'", ""},
        {"from='4294967397@talk.kelvor.com' to='88@muc.talk.kelvor.com' type='muc'", "88"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message("<message " + c.attributes + "/>").targetUidString(), c.partner) << c.attributes;
    }
}

} // namespace
