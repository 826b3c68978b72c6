// vCard files as contact programs export them, read into the address book's people and written back; and an
// address book kept in such a file.

#include "platform/device/VCard.h"

#include "platform/device/AddressBook.h"
#include "tests/support/TempDir.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

namespace {

using device::AddressBookEntry;
using device::AddressBookPerson;
using device::VCard;

// Turns a failed read into a recorded failure plus an empty vector, so a caller carries on and
// must assert the size before it indexes. The error is asked for just when the read failed;
// otherwise a default Status fills the message.
std::vector<AddressBookPerson> readAll(std::string_view text) {
    auto people = VCard::read(text);
    EXPECT_TRUE(people) << (people ? base::Status() : people.error());
    return people ? *people : std::vector<AddressBookPerson>();
}

TEST(VCardTest, ExportsOfTheCommonProgramsRead) {
    // Version 3.0 with grouped labels and a photo, folded; 2.1 in quoted-printable UTF-8; 4.0 with URIs.
    const std::string exported = "BEGIN:VCARD\r\n"
                                 "VERSION:3.0\r\n"
                                 "N:李;娜;;;\r\n"
                                 "FN:李娜\r\n"
                                 "TEL;type=CELL;type=VOICE;type=pref:138-0000-0002\r\n"
                                 "TEL;TYPE=HOME,FAX:010-6000\r\n"
                                 "EMAIL;type=INTERNET;type=WORK:lina@kelvor.test\r\n"
                                 "item1.URL;type=pref:http://www.kelvor.com/lina\r\n"
                                 "item1.X-ABLabel:凯沃主页\r\n"
                                 "item2.URL:http://blog.example.test\r\n"
                                 "item2.X-ABLabel:_$!<HomePage>!$_\r\n"
                                 "IMPP;X-SERVICE-TYPE=QQ;type=HOME:x-apple:10002\r\n"
                                 "BDAY:1991-02-14\r\n"
                                 "PHOTO;ENCODING=b;TYPE=JPEG:AQL6\r\n"
                                 " /w==\r\n"
                                 "NOTE:不读的属性\r\n"
                                 "END:VCARD\r\n"
                                 "BEGIN:VCARD\n"
                                 "VERSION:2.1\n"
                                 "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0;=E4=BC=9F=\n"
                                 ";;;\n"
                                 "TEL;CELL:13900000003\n"
                                 "X-QQ:30003\n"
                                 "END:VCARD\n"
                                 "BEGIN:VCARD\n"
                                 "VERSION:4.0\n"
                                 "FN:Zhao Min\n"
                                 "TEL;VALUE=uri;TYPE=work:tel:+86-10-5555\n"
                                 "BDAY:--0513\n"
                                 "PHOTO:data:image/png;base64,iVBO\n"
                                 "END:VCARD\n";
    const auto people = readAll(exported);
    // Stops the test here on a wrong count, because the indexing below relies on three people. The
    // first card ends its lines with CRLF and the other two with a bare LF, so both must split
    // correctly.
    ASSERT_EQ(people.size(), 3u);
    const AddressBookPerson& lina = people[0];
    // Ids follow the order of the cards and start at 1; the exported text carries none.
    EXPECT_EQ(lina.recordId, 1u);
    EXPECT_EQ(lina.lastName + lina.firstName, "李娜");
    // CELL becomes "mobile", while VOICE and pref leave no trace in the label. HOME,FAX is one
    // parameter with two values, and both go into the single label "home fax".
    EXPECT_EQ(lina.phones, (std::vector<AddressBookEntry>{{"mobile", "138-0000-0002"}, {"home fax", "010-6000"}}));
    EXPECT_EQ(lina.emails, (std::vector<AddressBookEntry>{{"work", "lina@kelvor.test"}}));
    // The prefix item1 or item2 ties a URL to the X-ABLabel line of the same group. A custom label
    // is kept as written, while the wrapped HomePage form maps to the plain "home page".
    EXPECT_EQ(lina.urls, (std::vector<AddressBookEntry>{{"凯沃主页", "http://www.kelvor.com/lina"},
                                                        {"home page", "http://blog.example.test"}}));
    ASSERT_EQ(lina.ims.size(), 1u);
    // The service comes from the X-SERVICE-TYPE parameter, and the x-apple: scheme is cut from the
    // value to leave the bare user name.
    EXPECT_EQ(lina.ims[0], (device::AddressBookIM{"home", "QQ", "10002"}));
    // Seconds from 1970 to midnight UTC of the birthday: 7714 days * 86400 = 666489600.
    EXPECT_EQ(lina.birthday, std::optional<double>(666489600));
    // The photo's base64 is folded over two lines, so the line end and the one leading space must
    // go before decoding; the last byte comes from the continuation.
    EXPECT_EQ(lina.image, (base::Bytes{1, 2, 250, 255}));

    const AddressBookPerson& zhang = people[1];
    EXPECT_EQ(zhang.recordId, 2u);
    // The quoted-printable N value ends its first line with "=", a soft line break, so the next
    // line has to be joined before the fields are split at semicolons.
    EXPECT_EQ(zhang.lastName, "张");
    EXPECT_EQ(zhang.firstName, "伟");
    // Version 2.1 writes the bare parameter CELL without TYPE=, and it must give the same label as
    // the 3.0 form.
    EXPECT_EQ(zhang.phones, (std::vector<AddressBookEntry>{{"mobile", "13900000003"}}));
    ASSERT_EQ(zhang.ims.size(), 1u);
    // Here the service is taken from the property name X-QQ, as there is no service parameter.
    EXPECT_EQ(zhang.ims[0].service, "QQ");
    EXPECT_EQ(zhang.ims[0].username, "30003");

    const AddressBookPerson& zhao = people[2];
    // This card has FN but no N, so the whole name goes unsplit into lastName.
    EXPECT_EQ(zhao.lastName, "Zhao Min") << "a name given whole";
    EXPECT_EQ(zhao.phones, (std::vector<AddressBookEntry>{{"work", "+86-10-5555"}}));
    EXPECT_FALSE(zhao.birthday) << "no year";
    EXPECT_EQ(zhao.image, (base::Bytes{0x89, 0x50, 0x4E}));
}

TEST(VCardTest, WrittenPeopleReadBackAsTheyWere) {
    AddressBookPerson one;
    one.recordId = 1;
    one.lastName = "王";
    // The semicolon, backslash and newline all have a meaning in the vCard syntax, so this name
    // survives only if the writer escapes them and the reader undoes it.
    one.firstName = "小明; \\ 第二行\n结束";
    // Covers a standard label, the special "iPhone", a custom one and an empty one; each has to
    // come back unchanged.
    one.phones = {{"mobile", "138"}, {"iPhone", "139"}, {"工作手机", "137"}, {"", "136"}};
    one.emails = {{"home", "a@b.test"}, {"other", "c@d.test"}};
    one.urls = {{"凯沃主页", "http://www.kelvor.com/profile/1"}, {"home page", "http://x.test/a,b;c"}};
    one.ims = {{"work", "QQ", "10001"}, {"私人", "Jabber", "me@x.test"}};
    // A negative time, so dates before 1970 must survive the trip through the written date.
    one.birthday = -86400.0 * 365; // 1969
    // 3000 bytes make 4000 base64 characters, which forces folding over more than fifty lines.
    one.image = base::Bytes(3000, 7);
    AddressBookPerson two;
    two.recordId = 2;
    two.lastName = std::string(200, 'x');
    const std::string written = VCard::write({one, two});
    // size() counts bytes, not characters, so the limit of 75 also holds for lines with Chinese
    // text, where a character takes three bytes.
    for (const std::string& line : base::text::split(written, "\r\n")) {
        EXPECT_LE(line.size(), 75u);
    }
    EXPECT_TRUE(VCard::looksLike(written));
    const auto back = readAll(written);
    ASSERT_EQ(back.size(), 2u);
    // Ids 1 and 2 were chosen to equal the positions of the people, which is how the reader
    // numbers cards.
    EXPECT_EQ(back[0], one);
    EXPECT_EQ(back[1], two);
}

TEST(VCardTest, OutsideInputIsBounded) {
    // One byte over the limit fails the whole read instead of cutting the text.
    EXPECT_FALSE(VCard::read(std::string(VCard::kMaxBytes + 1, 'x')));
    EXPECT_TRUE(readAll("no card at all\r\nBEGIN:VCARD\r\nN:a\r\n").empty()) << "a card without its end";
    std::string many;
    // Each card is 26 bytes, so the text must stay within kMaxBytes even with three cards too
    // many; otherwise the read would fail for its size and the card limit would go untested.
    for (size_t i = 0; i < VCard::kMaxCards + 3; ++i) {
        many += "BEGIN:VCARD\nN:a\nEND:VCARD\n";
    }
    // Surplus cards are dropped while the read still succeeds, unlike surplus bytes.
    EXPECT_EQ(readAll(many).size(), VCard::kMaxCards);
    // A card inside a card is left out; a value that is not UTF-8 is passed over.
    const auto people = readAll("BEGIN:VCARD\nN:外\nAGENT:BEGIN:VCARD\nBEGIN:VCARD\nN:内\nEND:VCARD\n"
                                "TEL;CELL:\xff\xfe\nEND:VCARD\n");
    // The inner END must close just the inner card. If it closed the outer one, the lines after it
    // would fall outside the person being read.
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].lastName, "外");
    EXPECT_TRUE(people[0].phones.empty());
}

TEST(VCardTest, AnAddressBookInAVCardFileKeepsItsForm) {
    testsupport::TempDir dir;
    // The file and the authorization are static state of AddressBook, so the test clears them
    // before it starts and again at its end.
    device::AddressBook::reset();
    const auto file = dir / "contacts.vcf";
    ASSERT_TRUE(
        base::AtomicFile::write(file, std::string_view("BEGIN:VCARD\r\nN:李;娜;;;\r\nTEL;CELL:138\r\nEND:VCARD\r\n")));
    // File and authorization are both set before create(), which is expected to return a book
    // holding the file's one person.
    device::AddressBook::setFile(file);
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    {
        auto book = device::AddressBook::create();
        ASSERT_TRUE(book);
        ASSERT_EQ(book->people().size(), 1u);
        // Record 1 is the file's first card, numbered as it was read.
        EXPECT_TRUE(book->setUrls(1, {{"凯沃主页", "http://www.kelvor.com/profile/2"}}));
        EXPECT_TRUE(book->save());
    }
    const auto saved = base::AtomicFile::read(file);
    ASSERT_TRUE(saved);
    const std::string text(saved->begin(), saved->end());
    // The book must write back the form it found, so that other contact programs can still open
    // the file.
    EXPECT_TRUE(text.starts_with("BEGIN:VCARD")) << "still a vCard file";
    const auto people = device::AddressBook::storedPeople();
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].urls, (std::vector<AddressBookEntry>{{"凯沃主页", "http://www.kelvor.com/profile/2"}}));
    // Only the URLs were set, so the phone has to come through the save untouched.
    EXPECT_EQ(people[0].phones, (std::vector<AddressBookEntry>{{"mobile", "138"}}));
    device::AddressBook::reset();
}

} // namespace
