#pragma once
// The stand-in of the platform's text-message and mail composers on screen: a sheet with its own bar (the
// title, "取消" on the left, "发送" on the right), the recipients, the subject of a mail and the body. Made
// with the message or mail filled in, which the device stand-in logs and keeps as the last one composed; the
// caller presents it modally and dismisses it when it has answered, as the platform's delegate does.
//
// It answers once: "取消" cancels, "发送" sends (or fails, when the run or test chose failure for the
// composer), and without a tap it answers by itself, kAnswerDelay seconds after it appeared, with the result
// the run or test chose (MessageComposer::setResult, MailComposer::setResult), so headless runs walk on.
// Each answer is logged ("sms sent", "mail cancelled", ...).
//
// Main thread only.

#include "platform/device/MessageComposer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class ComposeViewController : public ViewController {
public:
    static constexpr double kAnswerDelay = 2.0;
    static constexpr double kBarHeight = 44;

    static std::shared_ptr<ComposeViewController> message(std::vector<std::string> recipients, std::string body,
                                                          std::function<void(device::MessageComposeResult)> done);
    static std::shared_ptr<ComposeViewController> mail(std::vector<std::string> recipients, std::string subject,
                                                       std::string body,
                                                       std::function<void(device::MailComposeResult)> done);
    ~ComposeViewController() override;

    void loadView() override;
    void viewDidAppear(bool animated) override;

    // The member's taps.
    void send();
    void cancel();
    bool answered() const { return answered_; }
    bool isMail() const { return mail_; }

    const std::shared_ptr<Button>& sendButton() const { return sendButton_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& recipientsLabel() const { return recipientsLabel_; }
    // Nothing for a text message.
    const std::shared_ptr<Label>& subjectLabel() const { return subjectLabel_; }
    const std::shared_ptr<TextView>& bodyView() const { return bodyView_; }

    // Both results count as the mail's: Sent 2, Saved 1, Failed 3, Cancelled 0; a text message has no Saved.
    enum class Answer { Cancelled, Sent, Failed, Saved };

private:
    ComposeViewController() = default;
    void answer(Answer answer);

    bool mail_ = false;
    bool answered_ = false;
    std::vector<std::string> recipients_;
    std::string subject_;
    std::string body_;
    // What the run chose for this composition.
    Answer chosen_ = Answer::Sent;
    std::function<void(Answer)> done_;
    std::shared_ptr<Button> sendButton_;
    std::shared_ptr<Button> cancelButton_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> recipientsLabel_;
    std::shared_ptr<Label> subjectLabel_;
    std::shared_ptr<TextView> bodyView_;
};

} // namespace ui
