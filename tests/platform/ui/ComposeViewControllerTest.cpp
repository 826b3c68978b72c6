// The composers' stand-in sheet: what it shows of a text message and a mail, and how it answers: a tap on
// "发送" or "取消", or, untouched, the result the run chose once its delay has passed; always once, logged.
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/ModalPresentation.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using device::MailComposeResult;
using device::MessageComposeResult;
using ui::ComposeViewController;

class ComposeViewControllerTest : public testsupport::UiTest {
protected:
    ComposeViewControllerTest() {
        device::MessageComposer::reset();
        device::MailComposer::reset();
        // Window and root already exist here, since their default member initializers run before
        // this body, in the order they are declared.
        window->setRootViewController(root);
    }
    ~ComposeViewControllerTest() override {
        device::MessageComposer::reset();
        device::MailComposer::reset();
    }
    void writePicture(const std::string& name) {
        ui::Snapshot::writePng(ui::Snapshot::view(*window), std::filesystem::current_path() / (name + ".png"));
    }
    void show(const std::shared_ptr<ComposeViewController>& sheet) {
        // A failed ASSERT returns from this helper only, so the calling test carries on with its
        // own checks.
        ASSERT_TRUE(ui::ModalPresentation::present(*root, sheet, false));
        runUntilIdle();
    }

    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

TEST_F(ComposeViewControllerTest, AMessageShowsItsRecipientsAndBodyAndAnswersOnce) {
    enum class Act { Send, Cancel, Wait };
    struct Case {
        const char* name;
        MessageComposeResult chosen;
        Act act;
        MessageComposeResult answer;
        const char* logged;
    };
    const Case cases[] = {
        {"send", MessageComposeResult::Sent, Act::Send, MessageComposeResult::Sent, "sms sent"},
        {"send that fails", MessageComposeResult::Failed, Act::Send, MessageComposeResult::Failed, "sms failed"},
        {"cancel", MessageComposeResult::Sent, Act::Cancel, MessageComposeResult::Cancelled, "sms cancelled"},
        {"untouched", MessageComposeResult::Cancelled, Act::Wait, MessageComposeResult::Cancelled, "sms cancelled"},
        {"untouched, sent", MessageComposeResult::Sent, Act::Wait, MessageComposeResult::Sent, "sms sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is compared as a whole further down, so each row has to start with an empty one.
        device::MessageComposer::reset();
        device::MessageComposer::setResult(c.chosen);
        int answers = 0;
        // Stays empty until the callback runs, so a sheet that never answered can't pass for one
        // that gave a real result.
        std::optional<MessageComposeResult> answer;
        const auto sheet = ComposeViewController::message({"13800000001", "13800000002"}, "来凯沃网吧",
                                                          [&](MessageComposeResult result) {
                                                              ++answers;
                                                              answer = result;
                                                          });
        show(sheet);
        EXPECT_EQ(sheet->titleLabel()->text(), "新信息");
        EXPECT_EQ(sheet->recipientsLabel()->text(), "13800000001、13800000002");
        EXPECT_EQ(sheet->bodyView()->text(), "来凯沃网吧");
        EXPECT_FALSE(sheet->subjectLabel());
        // Only the first row both taps send and has Sent chosen, so the picture is written once,
        // before the clock moves.
        if (answers == 0 && c.act == Act::Send && c.chosen == MessageComposeResult::Sent) {
            writePicture("compose_message");
        }
        // The message is on record as soon as the sheet is up, before there is an answer.
        ASSERT_TRUE(device::MessageComposer::lastMessage());
        EXPECT_EQ(device::MessageComposer::lastMessage()->body, "来凯沃网吧");
        advanceBy(ComposeViewController::kAnswerDelay / 2);
        EXPECT_EQ(answers, 0) << "it waits for the member first";
        if (c.act == Act::Send) {
            sheet->sendButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        } else if (c.act == Act::Cancel) {
            sheet->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        }
        // With the half delay before it this makes one and a half delays, enough for an untouched
        // sheet to answer by itself. In the tapped rows it shows that the timer adds no second
        // answer.
        advanceBy(ComposeViewController::kAnswerDelay);
        // A tap after the answer must change nothing: the count stays at 1 and the log gains no
        // third entry.
        sheet->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(answer, c.answer);
        // The log joins the numbers with a plain comma, while the label above uses "、".
        EXPECT_EQ(device::MessageComposer::log().entries(),
                  (std::vector<std::string>{"sms 13800000001,13800000002", c.logged}));
        ASSERT_TRUE(ui::ModalPresentation::dismiss(*sheet, false));
        runUntilIdle();
    }
}

TEST_F(ComposeViewControllerTest, AMailShowsItsSubjectAndEndsAsTheRunChose) {
    struct Case {
        MailComposeResult chosen;
        bool tapSend;
        MailComposeResult answer;
    };
    // Tapping send turns a chosen Saved into Sent but leaves a chosen Failed as it is; without a
    // tap the chosen result comes through unchanged.
    const Case cases[] = {{MailComposeResult::Saved, false, MailComposeResult::Saved},
                          {MailComposeResult::Saved, true, MailComposeResult::Sent},
                          {MailComposeResult::Failed, true, MailComposeResult::Failed}};
    for (const Case& c : cases) {
        device::MailComposer::setResult(c.chosen);
        std::optional<MailComposeResult> answer;
        const auto sheet = ComposeViewController::mail({"lina@example.com"}, "邀请", "来凯沃网吧",
                                                       [&](MailComposeResult result) { answer = result; });
        show(sheet);
        EXPECT_TRUE(sheet->isMail());
        EXPECT_EQ(sheet->titleLabel()->text(), "新邮件");
        ASSERT_TRUE(sheet->subjectLabel());
        EXPECT_EQ(sheet->subjectLabel()->text(), "邀请");
        EXPECT_EQ(sheet->recipientsLabel()->text(), "lina@example.com");
        if (!c.tapSend) {
            writePicture("compose_mail");
        }
        if (c.tapSend) {
            // Calls the sheet's send directly instead of going through the button's event as the
            // message test does.
            sheet->send();
        }
        advanceBy(ComposeViewController::kAnswerDelay);
        EXPECT_EQ(answer, c.answer) << static_cast<int>(c.chosen) << c.tapSend;
        ASSERT_TRUE(ui::ModalPresentation::dismiss(*sheet, false));
        runUntilIdle();
    }
    // The log isn't reset between rows, so it holds all three runs in order: two entries each, the
    // mail and then its outcome.
    EXPECT_EQ(device::MailComposer::log().entries(),
              (std::vector<std::string>{"mail lina@example.com 邀请", "mail saved", "mail lina@example.com 邀请",
                                        "mail sent", "mail lina@example.com 邀请", "mail failed"}));
}

} // namespace
