/*
 * Follows chat messages through their whole life: stanza XML becomes a message with content
 * elements, elements are written back as rich body XML, and messages go through the store and come
 * back. KSChatMessageFactory picks the message kind from the stanza, and the kind and its elements
 * then answer for summary, policy and display text. The fixture supplies the stanza parser, the
 * store and a temporary directory; wrap() supplies most inbound stanzas. Store tests choose their
 * own local ids and look rows up by them, and the paging test also expects the store to hold no
 * rows but its own.
 */
#include "tests/KCCommon/SocketCenter/ChatCoreFixture.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageFactory.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"

#include "KCCommon/DataPersistence/KCChatFileStore.h"
#include "core/Persistence/KSDatabase.h"
#include "core/Persistence/KSResultSet.h"

#include <set>

namespace chattest {
namespace {

using Test = ChatCoreFixture;

// Builds a one-to-one stanza from 200000002 to 200000001 whose richbody holds the children. The
// type goes on the richbody, while the message itself stays 'chat'. The arguments are pasted in
// unescaped, so they must be well-formed XML, and attrs needs a leading space because it follows a
// closing quote directly. HeaderOfAnInboundStanza checks the fixed name, keys, time and localid,
// so they must change together with it.
std::string wrap(std::string_view type, std::string_view children, std::string_view attrs = "") {
    return "<message from='200000002@talk.kelvor.com' to='200000001@talk.kelvor.com' type='chat' fname='李娜' "
           "msgkey='12' last_msgkey='11' time='1500000000500'" +
           std::string(attrs) + "><richbody type='" + std::string(type) + "' localid='9'>" + std::string(children) +
           "</richbody></message>";
}

// The richbody type chooses the kind, but the identifier can differ from it: 'bigemj' gives
// big_emotion and 'icard' gives name_card. The summary joins what the elements contribute, in
// order: a font with "hi" and an img give "hi[图片]". The child named other yields no element, so
// that case counts two.
TEST_F(Test, FactoryReadsEachKindAndItsElements) {
    struct Case {
        std::string xml;
        std::string identifier;
        std::string summary;
        size_t elements;
    };
    // The last rows cover stanzas without a known rich body. An error child becomes an info
    // message with its richdesc as text. An unknown type becomes an "unknown" message with one
    // element, which shows the plain body text if the stanza has one and a fixed "not supported"
    // sentence otherwise; the font text "x" of the 'strange' case is not shown.
    const std::vector<Case> cases = {
        {wrap("dialog", "<font>hi</font><other/><img headsrc='h' originalsrc='o'/>"), "dialog", "hi[图片]", 2},
        {wrap("dialog", "<voice src='http://v/1.spx'/>"), "dialog", "[语音]", 1},
        {wrap("bigemj", "<emotion>(哈哈)</emotion>"), "big_emotion", "(哈哈)", 1},
        {wrap("icard", "<businesscard name='张三' uid='5'/>"), "name_card", "李娜推荐了张三", 1},
        {wrap("secret", "<img resourseid='77'/>"), "secret", "[私密图片]", 1},
        {wrap("readsecret", "<img resourseid='77' msgkey='5'/>"), "secret_read", "[私密图片]", 1},
        {wrap("capturesreensecret", "<img resourseid='77' msgkey='5'/>"), "secret_capture", "[私密图片]", 1},
        {wrap("location", "<poi mapurl='m' address='a' lon='1.5' lat='2'/>"), "location", "[李娜的位置]", 1},
        {wrap("invitetogroup", "<groupinfo group_id='3'/>"), "group_invitation", "邀请您加入这个好玩的群", 1},
        {wrap("feed_to_talk", "<feed_to_talk news_feed_id='1' is_share='1' news_feed_type='2008' "
                              "news_feed_source_id='2' news_feed_user_id='3' news_feed_user_name='张三' good_id='g'/>"),
         "feed_to_talk", "张三分享的状态", 1},
        // Without good_id the shared item gives no element.
        {wrap("feed_to_talk", "<feed_to_talk news_feed_id='1' is_share='1' news_feed_type='2008' "
                              "news_feed_source_id='2' news_feed_user_id='3' news_feed_user_name='张三'/>"),
         "feed_to_talk", "", 0},
        {"<message from='1@talk.kelvor.com' to='200000001@talk.kelvor.com' type='chat'><error "
         "richdesc='对方拒收 010-12345678' description='d' msgkey='4'/></message>",
         "info", "对方拒收 010-12345678", 1},
        {wrap("strange", "<font>x</font>"), "unknown", "本版本不支持此消息类型", 1},
        {"<message from='200000002@talk.kelvor.com' to='200000001@talk.kelvor.com' type='chat'><body "
         "type='text'><text>看不懂</text></body><richbody type='new'/></message>",
         "unknown", "看不懂", 1},
        // A notice child in other letter case is no notice.
        {"<message from='1@talk.kelvor.com' to='200000001@talk.kelvor.com' type='chat'><INFO richdesc='x'/></message>",
         "unknown", "本版本不支持此消息类型", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        auto message = KSChatMessageFactory::messageWithXMPPMessage(stanza(c.xml));
        // The lines below dereference the message, so a null one must end the test here; the
        // remaining cases are then not run.
        ASSERT_TRUE(message);
        EXPECT_EQ(message->classIdentifier(), c.identifier);
        EXPECT_EQ(message->summary(), c.summary);
        EXPECT_EQ(message->elements().size(), c.elements);
    }
}

// Both stanzas carry the same img child, so the state, 2 for read and 3 for captured, can come
// only from the richbody type.
TEST_F(Test, ReportsTakeTheirStateFromTheirKind) {
    for (auto [type, state] : {std::pair{"readsecret", 2u}, std::pair{"capturesreensecret", 3u}}) {
        auto message =
            KSChatMessageFactory::messageWithXMPPMessage(stanza(wrap(type, "<img resourseid='7' msgkey='5'/>")));
        auto report = message->lastElementAs<KSPrivatePhotoReadStateElement>();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->privatePhotoState(), state);
        // This key is the one on the img child. The message's own key from wrap() is 12, so mixing
        // up the two shows here.
        EXPECT_EQ(report->auxMsgKey(), "5");
        // A report must not appear in the session list or raise an unread count, though it arrives
        // as an ordinary chat stanza.
        EXPECT_FALSE(message->canShowInSessionList());
        EXPECT_FALSE(message->canUpdateSessionUnreadCount());
    }
}

// The target is the other side of the conversation, not always the sender: the sender for a
// received message, the recipient for an own one, and the room for a group.
TEST_F(Test, HeaderOfAnInboundStanza) {
    auto received = KSChatMessageFactory::messageWithXMPPMessage(stanza(wrap("dialog", "<font>a</font>")));
    EXPECT_EQ(received->targetUserId(), "200000002");
    EXPECT_EQ(received->targetUserName(), "李娜");
    EXPECT_FALSE(received->isSend());
    EXPECT_EQ(received->msgKey(), "12");
    EXPECT_EQ(received->lastMsgKey(), "11");
    // The stanza gives milliseconds and the message holds seconds with the fraction kept:
    // 1500000000500 / 1000 = 1500000000.5.
    EXPECT_DOUBLE_EQ(received->timeStamp(), 1500000000.5);
    EXPECT_EQ(received->telType(), 1u);
    EXPECT_EQ(received->childNodeLocalId(), "9");
    EXPECT_NE(received->objectId(), 9u); // the sender's local id is not taken over

    // A display name keeps its letter case; an own message copied from another device is "sent".
    auto own = KSChatMessageFactory::messageWithXMPPMessage(
        stanza("<message from='200000001@talk.kelvor.com' to='4294967397@talk.kelvor.com' type='chat_self' "
               "fname='Wang XiaoMing'><richbody type='dialog' localid='1'><font>x</font></richbody></message>"));
    EXPECT_TRUE(own->isSend());
    EXPECT_EQ(own->fname(), "Wang XiaoMing");
    // The '_self' ending only marks the stanza as a copy; the message carries the plain type, so
    // it is handled like any other chat message.
    EXPECT_EQ(own->messageType(), "chat");
    // This id is 2^32 + 101. Passing it through a 32-bit number would turn it into 101, so ids
    // above that range must stay whole.
    EXPECT_EQ(own->targetUserId(), "4294967397");

    auto group = KSChatMessageFactory::messageWithXMPPMessage(
        stanza("<message from='200000002@talk.kelvor.com' to='88@muc.talk.kelvor.com' type='muc_self'><richbody "
               "type='dialog' localid='1'/></message>"));
    // The room comes from the 'to' address, although the sender is another member. With no name in
    // the stanza, the target's name is made from the room id.
    EXPECT_EQ(group->targetUserId(), "88");
    EXPECT_EQ(group->targetUserName(), "讨论组88");
    EXPECT_EQ(group->telType(), 2u);
    EXPECT_EQ(group->targetType(), 1u);

    auto others = KSChatMessageFactory::messageWithXMPPMessage(
        stanza("<message from='5@talk.kelvor.com' to='6@talk.kelvor.com' type='chat'/>"));
    // Neither address is the member's own, so there is no other side to name. The factory still
    // returns a message, with an empty target id.
    EXPECT_EQ(others->targetUserId(), "");
}

// The localid written is the message's object id, the opposite of reading, where the sender's
// localid is kept apart. Whole strings are compared, so attribute order, quotes and the escaping
// of &, < and > are all part of the expected form.
TEST_F(Test, RichBodyIsWrittenInTheCompactForm) {
    KSChatDialogueMessage message;
    message.setObjectId(42);
    auto text = std::make_shared<KSTextElement>();
    text->setText("hi & <you>");
    message.addContentElement(text);
    EXPECT_EQ(message.toXMPPElement()->KVXMLString(),
              "<richbody type='dialog' localid='42'><font>hi &amp; &lt;you&gt;</font></richbody>");

    KSChatSecretMessage secret;
    secret.setObjectId(1);
    auto photo = std::make_shared<KSPrivatePhotoElement>();
    photo->setResourceId("77");
    // A local file path on the photo must not reach the XML: the expected string below has only
    // the resource id. It also fixes the written form as an open and close tag, even for an img
    // without content.
    photo->setMainUrl("/tmp/a.jpg");
    secret.addContentElement(photo);
    EXPECT_EQ(secret.toXMPPElement()->KVXMLString(),
              "<richbody type='secret' localid='1'><img resourseid='77'></img></richbody>");
    // Nothing has set a countdown on this photo, and -1 tells that apart from one that has run
    // down to 0.
    EXPECT_EQ(photo->remainSeconds(), -1);

    KSChatLocationMessage place;
    auto location = std::make_shared<KSLocationElement>();
    location->longitude = 116.4;
    location->latitude = 39.9;
    place.addContentElement(location);
    // Coordinates are written with six decimals, so 116.4 becomes 116.400000. Only this part of
    // the body is compared.
    EXPECT_NE(place.toXMPPElement()->KVXMLString().find("lon='116.400000' lat='39.900000'"), std::string::npos);

    // The written form is not a plain copy of the fields: type 503 goes out as 502, the share flag
    // goes out as 0 though it is set, and the single slash after "http:" is made double.
    auto status = std::make_shared<KSNewsFeedStatusElement>();
    status->fromNewsFeedType = 503;
    status->isShare = true;
    status->photoUrl = "http:/img.kelvor.com/p.jpg";
    status->goodId = "g";
    const std::string feed = status->toXMPPElementNode()->KVXMLString();
    EXPECT_NE(feed.find("news_feed_type='502'"), std::string::npos);
    EXPECT_NE(feed.find("is_share='0'"), std::string::npos);
    EXPECT_NE(feed.find("photo_url='http://img.kelvor.com/p.jpg'"), std::string::npos);
}

// Copying and forwarding depend on the mix of elements. A photo alone can be forwarded but not
// copied, text with a photo allows neither, and neither does a voice. A message with no elements
// allows both.
TEST_F(Test, PolicyOfDialogueMessages) {
    auto make = [](std::vector<KSElementPtr> elements) {
        auto message = std::make_shared<KSChatDialogueMessage>();
        for (auto& element : elements) {
            message->addContentElement(element);
        }
        return message;
    };
    auto text = std::make_shared<KSTextElement>();
    auto photo = std::make_shared<KSPhotoElement>();
    auto voice = std::make_shared<KSAudioElement>();
    EXPECT_TRUE(make({})->canCopy());
    EXPECT_TRUE(make({})->canForward());
    EXPECT_FALSE(make({text, photo})->canCopy());
    EXPECT_FALSE(make({text, photo})->canForward());
    EXPECT_FALSE(make({photo})->canCopy());
    EXPECT_TRUE(make({photo})->canForward());
    EXPECT_EQ(make({photo})->getAllPhotoElements().size(), 1u);
    EXPECT_FALSE(make({voice})->canCopy());
    EXPECT_FALSE(make({voice})->canForward());
}

// A number is linked from five digits on: "1234" stays plain and "12345" does not. A run of 21
// digits and digits inside a web address stay plain too. The link target drops spaces but keeps
// hyphens and brackets, while the visible text stays as typed.
TEST_F(Test, PhoneNumbersBecomeTelephoneLinks) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"打 010-12345678 吧", "打 <a href=\"tel://010-12345678\">010-12345678</a> 吧"},
        {"(010)12345678", "<a href=\"tel://(010)12345678\">(010)12345678</a>"},
        {"010 12345678", "<a href=\"tel://01012345678\">010 12345678</a>"},
        {"1234", "1234"},
        {"12345", "<a href=\"tel://12345\">12345</a>"},
        {"123456789012345678901", "123456789012345678901"},
        {"http://kelvor.com/p/1234567", "http://kelvor.com/p/1234567"},
    };
    // One element serves all cases and its own text is never set, so the result must depend on the
    // argument alone.
    KSTextElement element;
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(element.textAfterParsingPhoneNumbersInText(in), out) << in;
    }
    // The same five digits that a text element would link stay plain in a notice.
    KSInfoElement notice;
    notice.setText("号码 12345");
    EXPECT_EQ(notice.parsedText(), "号码 12345");
}

// The zero width space goes after a whole emoji, not after each code point: a flag is two code
// points and gets a single space behind the pair. Text without emoji comes back unchanged.
TEST_F(Test, EmojiGetZeroWidthSpaces) {
    EXPECT_EQ(KSAddZeroWidthSpacesAfterEmoji("a😀b"), "a😀\u200Bb");
    EXPECT_EQ(KSAddZeroWidthSpacesAfterEmoji("🇨🇳"), "🇨🇳\u200B");
    EXPECT_EQ(KSAddZeroWidthSpacesAfterEmoji("中文"), "中文");
}

TEST_F(Test, ElementsSurviveTheStoreAndCopies) {
    // The path is built for the id "E1", which is not the voice's own element id. The stored url
    // must therefore come back as it was set, not rebuilt from the element.
    const std::string voicePath =
        KCChatFileStore::chatResourcePathByElementId("E1", std::to_string(kMe), std::to_string(kFriend), true);
    KSChatDialogueMessage message;
    message.setObjectId(5);
    message.setUserId(std::to_string(kMe));
    message.setTargetUserId(std::to_string(kFriend));
    message.setTimeStamp(1500000000.25);
    message.setIsSend(true);
    auto voice = std::make_shared<KSAudioElement>();
    voice->setAudioUrl(voicePath);
    voice->setAudioDuration(7);
    voice->setTimePlayed(3);
    auto card = std::make_shared<KSNameCardElement>();
    card->nameCardUserName = "张三";
    message.addContentElement(voice);
    message.addContentElement(card);
    ASSERT_TRUE(store().insertOneRecordIntoGlobalChatHistory(message));

    auto back = store().getMessageWithLocalMessageId(5);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->classIdentifier(), "dialog");
    EXPECT_DOUBLE_EQ(back->timeStamp(), 1500000000.25);
    ASSERT_EQ(back->elements().size(), 2u);
    auto storedVoice = std::dynamic_pointer_cast<KSAudioElement>(back->firstElement());
    ASSERT_TRUE(storedVoice);
    EXPECT_EQ(storedVoice->elementId(), voice->elementId());
    EXPECT_EQ(storedVoice->audioUrl(), voicePath);
    EXPECT_EQ(storedVoice->audioDuration(), 7);
    EXPECT_EQ(storedVoice->timePlayed(), 0); // transient
    EXPECT_EQ(storedVoice->objectId(), 5u);  // the header comes from the message
    // The summary covers both elements in order. The card says "you" because the message is marked
    // as sent; the received card in the factory test names its sender instead.
    EXPECT_EQ(back->summary(), "[语音]你推荐了张三");

    // A copy keeps the element id but not the duration; a feed card's copy gets a new id.
    auto copy = std::dynamic_pointer_cast<KSAudioElement>(voice->copyElement());
    // The copy shares its id with the original, so an element id alone does not tell the two
    // apart.
    EXPECT_EQ(copy->elementId(), voice->elementId());
    EXPECT_EQ(copy->audioDuration(), 0);
    KSNewsFeedStatusElement status;
    status.isShare = true;
    auto statusCopy = std::dynamic_pointer_cast<KSNewsFeedStatusElement>(status.copyElement());
    EXPECT_NE(statusCopy->elementId(), status.elementId());
    EXPECT_TRUE(statusCopy->isShare);

    // A damaged archive gives no elements; the message itself is kept.
    EXPECT_TRUE(KSMessageContentElement::unarchiveElements(base::Bytes{1, 2, 3}).empty());
}

TEST_F(Test, StoredElementsAreDecodedOnceWhenFirstAskedFor) {
    KSChatDialogueMessage message;
    message.setObjectId(6);
    message.setUserId(std::to_string(kMe));
    message.setTargetUserId(std::to_string(kFriend));
    message.setIsSend(true);
    auto card = std::make_shared<KSNameCardElement>();
    card->nameCardUserName = "张三";
    message.addContentElement(card);
    ASSERT_TRUE(store().insertOneRecordIntoGlobalChatHistory(message));

    // A page read from the store is not decoded yet: its elements take the header the message has when they are
    // first asked for, and are the same objects at every later ask.
    auto back = store().getMessageWithLocalMessageId(6);
    ASSERT_TRUE(back);
    // This must come before the first ask for an element. Elements decoded while loading would
    // still have the old time, and the check below would fail.
    back->setTimeStamp(1600000000);
    const auto first = back->firstElement();
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->timeStamp(), 1600000000);
    // Compares pointers, not contents: decoding again on a later ask would return a different
    // object and lose changes made to the first.
    EXPECT_EQ(back->firstElement(), first);
    EXPECT_EQ(back->summary(), "你推荐了张三");

    // A copy of a message not yet asked gets the elements, and so does an element added before any ask.
    auto again = store().getMessageWithLocalMessageId(6);
    ASSERT_EQ(again->copyMessage()->elements().size(), 1u);
    auto added = store().getMessageWithLocalMessageId(6);
    added->addContentElement(std::make_shared<KSNameCardElement>());
    // One stored element plus the added one. Adding must first bring in the stored elements, or
    // only the new one would be left.
    EXPECT_EQ(added->elements().size(), 2u);
}

// Archives one default-made element of each listed kind in a single list and reads them back. An
// element class missing from this list is not covered, so a new one belongs here too.
TEST_F(Test, EveryElementKindReadsBackWithItsOwnId) {
    const KSElementList made = {
        std::make_shared<KSTextElement>(),           std::make_shared<KSInfoElement>(),
        std::make_shared<KSAudioElement>(),          std::make_shared<KSPhotoElement>(),
        std::make_shared<KSGifEmotionElement>(),     std::make_shared<KSNameCardElement>(),
        std::make_shared<KSPrivatePhotoElement>(),   std::make_shared<KSPrivatePhotoReadStateElement>(),
        std::make_shared<KSLocationElement>(),       std::make_shared<KSNewsFeedBaseElement>(),
        std::make_shared<KSNewsFeedStatusElement>(), std::make_shared<KSGroupInvitationElement>(),
    };
    const KSElementList back =
        KSMessageContentElement::unarchiveElements(KSMessageContentElement::archiveElements(made));
    // The loop below indexes both lists with the same i, so the sizes must match before it starts.
    ASSERT_EQ(back.size(), made.size());
    std::set<std::string> ids;
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->elementId().size(), 36u) << made[i]->archiveClassName();
        ids.insert(made[i]->elementId());
        EXPECT_EQ(back[i]->archiveClassName(), made[i]->archiveClassName());
        EXPECT_EQ(back[i]->elementId(), made[i]->elementId()) << made[i]->archiveClassName();
    }
    // The set drops duplicates, so it reaches the full count only if no two elements were given
    // the same id.
    EXPECT_EQ(ids.size(), made.size());
}

TEST_F(Test, ATextsDisplayFormFollowsItsText) {
    auto text = std::make_shared<KSTextElement>();
    text->setText("打 010-12345678 吧");
    const auto back = KSMessageContentElement::unarchiveElements(KSMessageContentElement::archiveElements({text}));
    ASSERT_EQ(back.size(), 1u);
    const auto stored = std::dynamic_pointer_cast<KSTextElement>(back[0]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->parsedText(), "打 <a href=\"tel://010-12345678\">010-12345678</a> 吧");
    // The original is asked for its display form only now, after archiving, so the stored copy
    // cannot have received a form that was already worked out.
    EXPECT_EQ(text->parsedText(), stored->parsedText());
    // A new text after the display form was shown replaces it.
    text->setText("12345");
    EXPECT_EQ(text->parsedText(), "<a href=\"tel://12345\">12345</a>");
    text->setText("你好");
    EXPECT_EQ(text->parsedText(), "你好");
}

// Pages run from the highest message key to the lowest, and equal keys from the highest local id
// down. Keys compare as numbers: "10" comes before "9", which text order would reverse.
TEST_F(Test, StorePagesOrderByKeyThenLocalId) {
    // Stores one message to target 7 under a chosen key and local id. The ASSERT inside ends only
    // this lambda, so after a failed insert the test goes on and the page checks fail as well.
    auto add = [&](std::string key, uint64_t localId, std::string_view kind = "dialog", bool deleted = false) {
        auto message = KSChatMessageFactory::classForIdentifier(kind);
        message->setMsgKey(std::move(key));
        message->setObjectId(localId);
        message->setUserId(std::to_string(kMe));
        message->setTargetUserId("7");
        message->setIsDeleted(deleted);
        ASSERT_TRUE(store().insertOneRecordIntoGlobalChatHistory(*message));
    };
    add("0", 5);
    add("0", 7);
    add("10", 3);
    add("9", 11, "secret_read");
    add("2", 12, "dialog", true);
    const auto ids = [](const KSMessageService::Messages& messages) {
        std::vector<uint64_t> out;
        for (const auto& m : messages) {
            out.push_back(m->objectId());
        }
        return out;
    };
    // With false, the secret_read row 11 and the deleted row 12 are left out. With true both take
    // their place by key, 9 and 2, between key 10 and the two rows with key 0.
    EXPECT_EQ(ids(store().getLastMessagesWithUserId("1", "7", 15, false)), (std::vector<uint64_t>{3, 7, 5}));
    EXPECT_EQ(ids(store().getLastMessagesWithUserId("1", "7", 15, true)), (std::vector<uint64_t>{3, 11, 12, 7, 5}));
    // The starting point is key and local id together and is itself excluded: before (0, 7) only
    // (0, 5) remains, although both rows have the same key.
    EXPECT_EQ(ids(store().getMessagesBeforeMessageWithTargetUserId("7", "0", 7, 15, false)),
              (std::vector<uint64_t>{5}));
    EXPECT_TRUE(store().getLastMessagesWithUserId("1", "8", 15, false).empty());
    // The deleted row 12 still counts, so a new id taken above this maximum cannot meet one
    // already in the table.
    EXPECT_EQ(store().maxLocalMessageId(), 12u);
    EXPECT_FALSE(store().getMessageWithLocalMessageId(0));
    EXPECT_FALSE(store().getMessageByMsgKey(""));
    EXPECT_TRUE(store().updateMessageStateForMessageWithLocalMessageId(5, 2));
    EXPECT_EQ(store().getMessageWithLocalMessageId(5)->messageState(), 2u);

    // Without a user or target nothing is stored.
    KSChatDialogueMessage orphan;
    EXPECT_FALSE(store().insertOneRecordIntoGlobalChatHistory(orphan));
}

// A page of a long conversation reads its rows in order from an index instead of sorting the whole conversation.
TEST_F(Test, ConversationPagesNeedNoSort) {
    std::string plan;
    // The rows are read inside the block, and plan is used right after the call, so the block has
    // to be finished when the call returns.
    store().context()->executeInDatabase([&](KSDatabase& db) {
        // The order clause is the constant from the persistence class, so a change to it is
        // checked here. The where clause is written out by hand and has to be kept in step
        // separately.
        auto rows = db.executeQuery("explain query plan select * from k_s_chat_message_persistence_object where "
                                    "target_user_id = ? and is_deleted != 1" +
                                        std::string(KSChatMessagePersistenceObject::kConversationOrder) + " limit 15",
                                    {base::Value("7")});
        while (rows.next()) {
            plan += rows.stringForColumn("detail").value_or("") + "\n";
        }
    });
    EXPECT_NE(plan.find("conversation_order"), std::string::npos) << plan;
    // SQLite names a temporary b-tree in its plan when it has to sort. Both checks are needed,
    // since a query can use the index to find its rows and still sort them.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

TEST_F(Test, FailedWritesReportFalse) {
    // The directories in the path do not exist, so the database file cannot be opened. Building
    // the service must still work; the failure is reported by each write as false.
    auto broken = std::make_shared<KSMessageService>(
        KSQueuedPersistenceContext::create((dir.path() / "no/such/dir/chat.db").string()));
    EXPECT_FALSE(broken->updateMessageStateForMessageWithLocalMessageId(1, 3));
    EXPECT_FALSE(broken->insertOneRecordWith(KSChatDialogueMessage()));
}

} // namespace
} // namespace chattest
