/*
 * Builds the class descriptions through which the test records are stored: each recordClass() ties
 * a class name and its property names to member pointers or accessors. A description is built on
 * the first call, kept in a function-local static and returned by reference, so later calls get
 * the same object. Records hand it out through objectClass(). NoteV1 and NoteV2 share one class
 * name, which makes them two shapes of one table, and starsColumn() lets the version companion
 * record which shape the file has.
 */
#include "tests/core/Persistence/TestRecords.h"

#include "core/Persistence/KSPersistenceContext.h"
#include "core/Persistence/KSPersistenceSequence.h"

#include "platform/base/NoDestructor.h"

namespace testrecords {

const KSPersistenceClass& PushItem::recordClass() {
    // NoDestructor skips destruction at exit, so references handed out stay valid even while other
    // statics are torn down.
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<PushItem>("KNChatPushItem")
            .property("roomIdOrUserId", &PushItem::roomIdOrUserId, &PushItem::setRoomIdOrUserId)
            .property("isMuc", &PushItem::isMuc, &PushItem::setIsMuc)
            .property("isPushOn", &PushItem::isPushOn, &PushItem::setIsPushOn));
    return *cls;
}

// Properties that get no column are mixed in among stored ones instead of standing last, so a
// mix-up between property position and column position would show. isTop has a getter only: it
// follows from maxMsgKey, false at 100 and true at 101.
const KSPersistenceClass& Session::recordClass() {
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<Session>("KSChatSession")
            .field("targetUserId", &Session::targetUserId)
            .field("lastDate", &Session::lastDate)
            .field("maxMsgKey", &Session::maxMsgKey)
            .property("isTop", &Session::isTop)
            .field("draft", &Session::draft)
            .field("marks", &Session::marks)
            .field("unreadMessageCount", &Session::unreadMessageCount)
            .withMateInfo(std::make_shared<SessionMateInfo>()));
    return *cls;
}

// The second template argument names the superclass, so just the two added fields are listed here.
const KSPersistenceClass& PinnedSession::recordClass() {
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<PinnedSession, Session>("KSPinnedSession")
            .field("pinNote", &PinnedSession::pinNote)
            .field("pinnedAt", &PinnedSession::pinnedAt));
    return *cls;
}

const KSPersistenceClass& AllTypes::recordClass() {
    static base::NoDestructor<const KSPersistenceClass> cls(KSPersistenceClass::of<AllTypes>("KSAllTypes")
                                                                .field("flag", &AllTypes::flag)
                                                                .field("tiny", &AllTypes::tiny)
                                                                .field("utiny", &AllTypes::utiny)
                                                                .field("small", &AllTypes::small)
                                                                .field("usmall", &AllTypes::usmall)
                                                                .field("number", &AllTypes::number)
                                                                .field("unumber", &AllTypes::unumber)
                                                                .field("big", &AllTypes::big)
                                                                .field("ubig", &AllTypes::ubig)
                                                                .field("single", &AllTypes::single)
                                                                .field("real", &AllTypes::real)
                                                                .field("text", &AllTypes::text)
                                                                .field("data", &AllTypes::data));
    return *cls;
}

// Carries the same class name as NoteV2, so a file written through this class is an old file to
// that one.
const KSPersistenceClass& NoteV1::recordClass() {
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<NoteV1>("KSNote").field("title", &NoteV1::title));
    return *cls;
}

// Asks the file itself for its columns, not the class description. The result leaves the lambda by
// reference, so the block has to run before executeInDatabase returns. The leading space suits the
// caller's text: "begin 0" becomes "begin 0 without stars".
std::string NoteVersion::starsColumn(KSPersistenceContext& context) {
    bool has = false;
    context.executeInDatabase(
        [&](KSDatabase& database) { has = KSPersistenceSequence::tableInfo(database, "k_s_note").contains("stars"); });
    return has ? " with stars" : " without stars";
}

// The description is cached, but NoteVersion reads its static code on each versionCode() call, so
// a test can still change the version afterwards.
const KSPersistenceClass& NoteV2::recordClass() {
    static base::NoDestructor<const KSPersistenceClass> cls(KSPersistenceClass::of<NoteV2>("KSNote")
                                                                .field("title", &NoteV2::title)
                                                                .field("stars", &NoteV2::stars)
                                                                .withVersion(std::make_shared<NoteVersion>()));
    return *cls;
}

} // namespace testrecords
