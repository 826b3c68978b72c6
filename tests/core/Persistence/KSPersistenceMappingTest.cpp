// Table and column names, which properties get columns, and the statement texts of a record class.
#include "core/Persistence/KSPersistenceObjectProperty.h"
#include "core/Persistence/KSPersistenceUtil.h"
#include "tests/core/Persistence/TestRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testrecords::AllTypes;
using testrecords::PinnedSession;
using testrecords::PushItem;
using testrecords::Session;

namespace {

// Checks how a record class is turned into a table name, a list of columns and the INSERT and
// UPDATE texts, without opening a database. Descriptors are built straight from the record
// classes, and this helper flattens their pairs into "name type" strings, with "-" for a pair that
// has no type. Comparing those with ElementsAre fixes the order as well as the content. The order
// matters because the columns and placeholders of the statements follow it.
std::vector<std::string> columnsOf(const KSPersistenceObjectProperty& property) {
    std::vector<std::string> columns;
    for (const auto& pair : property.propColumnPairs()) {
        columns.push_back(pair.columnName() + " " + pair.columnType().value_or("-"));
    }
    return columns;
}

} // namespace

TEST(KSPersistenceUtil, NamingRuleGivesOneUnderscorePerCapitalOrUncasedCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"KSChatMessagePersistenceObject", "k_s_chat_message_persistence_object"},
        {"KSChatSession", "k_s_chat_session"},
        {"KNChatPushItem", "k_n_chat_push_item"},
        {"roomIdOrUserId", "room_id_or_user_id"},
        {"isMuc", "is_muc"},
        {"userId2", "user_id_2"},
        {"a_b", "a__b"},
        {"pk", "pk"},
        {"URL", "u_r_l"},
        {"Émile", "émile"},
        {"niveauÉlevé", "niveau_élevé"},
        {"名字", "名_字"}, // no case: every character after the first gets an underscore
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(KSPersistenceUtil::convert2DatabaseNameFrom(name), expected) << name;
    }
}

TEST(KSPersistenceObjectProperty, PushItemGivesTheTableAndStatementTexts) {
    // No context is needed: the names and statements are ready once the constructor is done.
    const KSPersistenceObjectProperty property(PushItem::recordClass());
    EXPECT_EQ(property.className(), "KNChatPushItem");
    EXPECT_EQ(property.tableName(), "k_n_chat_push_item");
    EXPECT_THAT(columnsOf(property),
                ElementsAre("pk INTEGER", "room_id_or_user_id TEXT", "is_muc INTEGER", "is_push_on INTEGER"));
    // The pk is the first column but the last placeholder here, while in the INSERT below it comes
    // first. Values therefore have to be bound in a different order for the two statements.
    EXPECT_EQ(property.updateSql(),
              "UPDATE k_n_chat_push_item set room_id_or_user_id = ?,is_muc = ?,is_push_on = ? WHERE pk = ?");
    EXPECT_EQ(property.insertSql(),
              "INSERT INTO k_n_chat_push_item(pk,room_id_or_user_id,is_muc,is_push_on) VALUES(? ,?,?,?)");
}

TEST(KSPersistenceObjectProperty, DismissesObjectReadOnlyAndTransientProperties) {
    const KSPersistenceObjectProperty property(Session::recordClass());
    // lastDate and marks have no column type, isTop is read-only, draft is transient by the companion.
    EXPECT_THAT(columnsOf(property), ElementsAre("pk INTEGER", "target_user_id TEXT", "max_msg_key INTEGER",
                                                 "unread_message_count INTEGER"));
    // Dismissed properties must be absent from the statement too, since naming a column that the
    // table lacks would make it fail.
    EXPECT_EQ(property.updateSql(),
              "UPDATE k_s_chat_session set target_user_id = ?,max_msg_key = ?,unread_message_count = ? WHERE pk = ?");
}

TEST(KSPersistenceObjectProperty, TransientFlagDismissesWithoutCompanion) {
    struct Record : KSPersistenceObject {
        int32_t kept = 0;
        int32_t cached = 0;
    };
    // The storage flag stands on the field itself, so cached is dropped although Record names no
    // companion. The field kept uses the default storage and gets its column.
    static const KSPersistenceClass cls = KSPersistenceClass::of<Record>("KSRecord")
                                              .field("kept", &Record::kept)
                                              .field("cached", &Record::cached, KSPropertyStorage::Transient);
    const KSPersistenceObjectProperty property(cls);
    EXPECT_THAT(columnsOf(property), ElementsAre("pk INTEGER", "kept INTEGER"));
}

TEST(KSPersistenceObjectProperty, SuperclassPropertiesComeFirst) {
    const KSPersistenceObjectProperty property(PinnedSession::recordClass());
    EXPECT_EQ(property.tableName(), "k_s_pinned_session");
    // The pk appears once, in front, then the inherited columns, then the subclass's own two. The
    // subclass table thus holds a complete record and needs no join with k_s_chat_session.
    EXPECT_THAT(columnsOf(property), ElementsAre("pk INTEGER", "target_user_id TEXT", "max_msg_key INTEGER",
                                                 "unread_message_count INTEGER", "pin_note TEXT", "pinned_at REAL"));
    // The companion is inherited, so draft stays without a column in the subclass too.
    EXPECT_NE(property.mateInfoClass(), nullptr);
}

TEST(KSPersistenceObjectProperty, ColumnTypeFollowsTheCxxType) {
    const KSPersistenceObjectProperty property(AllTypes::recordClass());
    // bool and the integers of different widths and signs share INTEGER, and float and double
    // share REAL, so the file does not tell them apart; the property's C++ type decides how a
    // value is read back.
    EXPECT_THAT(columnsOf(property),
                ElementsAre("pk INTEGER", "flag INTEGER", "tiny INTEGER", "utiny INTEGER", "small INTEGER",
                            "usmall INTEGER", "number INTEGER", "unumber INTEGER", "big INTEGER", "ubig INTEGER",
                            "single REAL", "real REAL", "text TEXT", "data blob"));
    // Index 6 is number: pk is 0, then come flag, tiny, utiny, small and usmall. propType names
    // the C++ type, not the column type.
    EXPECT_EQ(property.propColumnPairs()[6].propType(), "int32_t");
    // No column type means no column, which is how lastDate and marks are dismissed in the Session
    // test.
    EXPECT_EQ(KSPersistenceObjectProperty::columnType4PropType(KSPropertyType::Object), std::nullopt);
}

TEST(KSPersistenceObjectProperty, InsertHasOnePlaceholderPerPairAndUpdateOneAssignmentPerNonKeyPair) {
    const KSPersistenceObjectProperty property(AllTypes::recordClass());
    // Counts the places where the text occurs, moving on by one character after a hit. Neither
    // pattern used below can overlap itself, so no hit is counted twice.
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count(property.insertSql(), "?"), property.propColumnPairs().size());
    // AllTypes has 14 pairs, the pk and 13 others. The UPDATE assigns the 13 and ends with "WHERE
    // pk = ?", which makes 14 again.
    EXPECT_EQ(count(property.updateSql(), " = ?"), property.propColumnPairs().size()); // the pk's included
}

TEST(KSPObjectPropColumnPair, KeepsColumnNamesInLowerCase) {
    const KSPersistenceObjectProperty property(PushItem::recordClass());
    // This is a copy, so the new column name does not reach the descriptor. Index 0 is the pk, so
    // index 1 is roomIdOrUserId.
    KSPObjectPropColumnPair pair = property.propColumnPairs()[1];
    pair.setColumnName("Room_ID_Or_User_Id");
    EXPECT_EQ(pair.columnName(), "room_id_or_user_id");
    EXPECT_THAT(pair.description(), testing::HasSubstr(",propName:roomIdOrUserId,propType:std::string,"
                                                       "columnName:room_id_or_user_id,columnType:TEXT"));
    EXPECT_THAT(property.description(), testing::HasSubstr(",tableName:k_n_chat_push_item,"));
}
