// The text-message and mail composers' stand-ins: availability, the result a run picks for the next messages,
// the log of each message and the last one with its text, and the reset.

#include "platform/device/MessageComposer.h"

#include <gtest/gtest.h>

namespace {

// The composer keeps its state in statics, so the order of these steps matters: the reset gives
// Sent and an empty log, each setResult changes what the next compose returns, and the log check
// near the end counts on exactly three composes having run.
TEST(ComposerTest, TextsGoToEveryRecipientWithTheirBodyAndEndAsTheRunPicked) {
    device::MessageComposer::reset();
    EXPECT_TRUE(device::MessageComposer::canSendText());
    EXPECT_FALSE(device::MessageComposer::lastMessage());
    EXPECT_EQ(device::MessageComposer::compose({"13800000001", "13800000002"}, "来凯沃网吧"),
              device::MessageComposeResult::Sent);
    // ASSERT is used here because the lines below dereference the last message.
    ASSERT_TRUE(device::MessageComposer::lastMessage());
    EXPECT_EQ(device::MessageComposer::lastMessage()->recipients,
              (std::vector<std::string>{"13800000001", "13800000002"}));
    EXPECT_EQ(device::MessageComposer::lastMessage()->body, "来凯沃网吧");

    // The single-recipient form is the same message without text; no recipient lets the member type one.
    device::MessageComposer::setResult(device::MessageComposeResult::Failed);
    EXPECT_EQ(device::MessageComposer::compose(std::optional<std::string>("13800000003")),
              device::MessageComposeResult::Failed);
    // The body given to the first message is gone: a new message replaces the last one whole, even
    // when its own result is Failed.
    EXPECT_EQ(device::MessageComposer::lastMessage()->body, "");
    device::MessageComposer::setResult(device::MessageComposeResult::Cancelled);
    // An empty list still composes and is logged. With no numbers to join, its entry is the bare
    // word "sms" without a trailing space.
    EXPECT_EQ(device::MessageComposer::compose({}, "x"), device::MessageComposeResult::Cancelled);
    EXPECT_EQ(device::MessageComposer::log().entries(),
              (std::vector<std::string>{"sms 13800000001,13800000002", "sms 13800000003", "sms"}));

    // Switched off just before the reset, so that the check below shows the reset turning it back
    // on.
    device::MessageComposer::setCanSendText(false);
    device::MessageComposer::reset();
    EXPECT_TRUE(device::MessageComposer::canSendText());
    EXPECT_TRUE(device::MessageComposer::log().entries().empty());
    EXPECT_FALSE(device::MessageComposer::lastMessage());
}

TEST(ComposerTest, MailIsComposedWithItsFieldsAndEndsAsTheRunPicked) {
    device::MailComposer::reset();
    EXPECT_TRUE(device::MailComposer::canSendMail());
    const struct {
        device::MailComposeResult result;
    } cases[] = {{device::MailComposeResult::Sent},
                 {device::MailComposeResult::Saved},
                 {device::MailComposeResult::Cancelled},
                 {device::MailComposeResult::Failed}};
    // Every result is logged alike, so four passes leave four entries whether the mail was sent or
    // not.
    for (const auto& c : cases) {
        device::MailComposer::setResult(c.result);
        EXPECT_EQ(device::MailComposer::compose({"lina@example.com"}, "邀请", "来凯沃网吧"), c.result);
    }
    ASSERT_TRUE(device::MailComposer::lastMail());
    EXPECT_EQ(device::MailComposer::lastMail()->subject, "邀请");
    EXPECT_EQ(device::MailComposer::lastMail()->body, "来凯沃网吧");
    EXPECT_EQ(device::MailComposer::log().entries().size(), 4u);
    EXPECT_EQ(device::MailComposer::log().entries().front(), "mail lina@example.com 邀请");
    // With neither recipient nor subject the entry shrinks to "mail". The body never shows in an
    // entry: the first one above ends with the subject.
    device::MailComposer::compose({}, "", "");
    EXPECT_EQ(device::MailComposer::log().entries().back(), "mail");

    device::MailComposer::setCanSendMail(false);
    EXPECT_FALSE(device::MailComposer::canSendMail());
    device::MailComposer::reset();
    EXPECT_TRUE(device::MailComposer::canSendMail());
    EXPECT_FALSE(device::MailComposer::lastMail());
}

} // namespace
