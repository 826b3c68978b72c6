/*
 * Builds a compose sheet for a text message or a mail and reports one outcome to the caller. Each
 * factory first hands the content to the device composer, which returns the outcome chosen for
 * this run, then wraps the caller's callback so that both kinds can share the Answer type.
 * loadView lays out the filled-in fields, and viewDidAppear starts the timer. Taps and the timer
 * meet in answer, where the first one wins and later ones are dropped.
 */
#include "platform/ui/ComposeViewController.h"

#include "platform/base/DispatchQueue.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

constexpr double kSideMargin = 12;
constexpr double kLineHeight = 44;
const gfx::Color kBarColor = gfx::Color::rgb255(247, 247, 247);
const gfx::Color kActionColor = gfx::Color::rgb255(0, 122, 255);
const gfx::Color kHintColor = gfx::Color::rgb255(142, 142, 147);
const gfx::Color kLineColor = gfx::Color::rgb255(200, 199, 204);

// The separator goes in only once the line has text: "a" and "b" give "a、b", and an empty list
// gives an empty line.
std::string joined(const std::vector<std::string>& parts) {
    std::string line;
    for (const std::string& part : parts) {
        line += (line.empty() ? "" : "、") + part;
    }
    return line;
}

const char* answerText(ComposeViewController::Answer answer) {
    switch (answer) {
    case ComposeViewController::Answer::Cancelled:
        return "cancelled";
    case ComposeViewController::Answer::Sent:
        return "sent";
    case ComposeViewController::Answer::Failed:
        return "failed";
    case ComposeViewController::Answer::Saved:
        return "saved";
    }
    return "";
}

// Adds one row to parent and returns just its text label, the part the screen exposes. In a parent
// 320 wide the hint takes 12 to 72 and the text is 320 - 24 - 60 = 236 wide, ending at 308, one
// margin short of the edge.
std::shared_ptr<Label> fieldLine(View& parent, double y, const std::string& hint, const std::string& text) {
    const double width = parent.bounds().width();
    auto hintLabel = Label::create({kSideMargin, y, 60, kLineHeight});
    hintLabel->setFont(gfx::Font::systemFont(15));
    hintLabel->setTextColor(kHintColor);
    hintLabel->setText(hint);
    parent.addSubview(hintLabel);
    auto label = Label::create({kSideMargin + 60, y, width - 2 * kSideMargin - 60, kLineHeight});
    label->setFont(gfx::Font::systemFont(15));
    label->setText(text);
    parent.addSubview(label);
    // The hairline lies inside the row, so the caller can stack rows by adding kLineHeight: a row
    // at 44 ends at 88, with its line from 87.5 to 88. It starts at the margin but runs to the
    // right edge.
    auto line = View::create({kSideMargin, y + kLineHeight - 0.5, width - kSideMargin, 0.5});
    line->setBackgroundColor(kLineColor);
    parent.addSubview(line);
    return label;
}

std::shared_ptr<Button> barButton(const gfx::Rect& frame, const std::string& title, bool bold) {
    auto button = Button::create(frame);
    button->setTitle(title);
    // Set for the normal state alone; the other states have no colour of their own and fall back
    // to this one.
    button->setTitleColor(kActionColor);
    if (const auto& label = button->titleLabel()) {
        label->setFont(bold ? gfx::Font::boldSystemFont(16) : gfx::Font::systemFont(16));
    }
    return button;
}

} // namespace

std::shared_ptr<ComposeViewController>
ComposeViewController::message(std::vector<std::string> recipients, std::string body,
                               std::function<void(device::MessageComposeResult)> done) {
    // The constructor is private, out of reach of make_shared, hence the plain new.
    std::shared_ptr<ComposeViewController> screen(new ComposeViewController());
    // The device stand-in logs the message and says how this run ends it.
    const auto chosen = device::MessageComposer::compose(recipients, body);
    // Any result but Cancelled and Failed counts as Sent, so a text message never carries Saved.
    screen->chosen_ = chosen == device::MessageComposeResult::Cancelled ? Answer::Cancelled
                      : chosen == device::MessageComposeResult::Failed  ? Answer::Failed
                                                                        : Answer::Sent;
    // Moved only after compose has read them.
    screen->recipients_ = std::move(recipients);
    screen->body_ = std::move(body);
    screen->setTitle("新信息");
    // Logs first, then turns the answer back into the message's result type: Failed appends "sms
    // failed" and passes Failed on. The log entry is written even when the caller gave no
    // callback.
    screen->done_ = [done = std::move(done)](Answer answer) {
        device::MessageComposer::log().append(std::string("sms ") + answerText(answer));
        if (done) {
            done(answer == Answer::Cancelled ? device::MessageComposeResult::Cancelled
                 : answer == Answer::Failed  ? device::MessageComposeResult::Failed
                                             : device::MessageComposeResult::Sent);
        }
    };
    return screen;
}

std::shared_ptr<ComposeViewController> ComposeViewController::mail(std::vector<std::string> recipients,
                                                                   std::string subject, std::string body,
                                                                   std::function<void(device::MailComposeResult)> done) {
    std::shared_ptr<ComposeViewController> screen(new ComposeViewController());
    const auto chosen = device::MailComposer::compose(recipients, subject, body);
    // Saved can only come from here. No button produces it, so a mail ends as Saved only when the
    // timer answers.
    screen->chosen_ = chosen == device::MailComposeResult::Cancelled ? Answer::Cancelled
                      : chosen == device::MailComposeResult::Failed  ? Answer::Failed
                      : chosen == device::MailComposeResult::Saved   ? Answer::Saved
                                                                     : Answer::Sent;
    // Must be set before the view is loaded, as loadView reads it to decide on the subject row.
    screen->mail_ = true;
    screen->recipients_ = std::move(recipients);
    screen->subject_ = std::move(subject);
    screen->body_ = std::move(body);
    screen->setTitle("新邮件");
    screen->done_ = [done = std::move(done)](Answer answer) {
        device::MailComposer::log().append(std::string("mail ") + answerText(answer));
        if (done) {
            done(answer == Answer::Cancelled ? device::MailComposeResult::Cancelled
                 : answer == Answer::Failed  ? device::MailComposeResult::Failed
                 : answer == Answer::Saved   ? device::MailComposeResult::Saved
                                             : device::MailComposeResult::Sent);
        }
    };
    return screen;
}

ComposeViewController::~ComposeViewController() = default;

void ComposeViewController::loadView() {
    // Below the status bar, as a presented sheet stands.
    const gfx::Rect screen = gfx::Screen::bounds();
    auto root = View::create({0, 0, screen.width(), screen.height() - 20});
    root->setBackgroundColor(gfx::Color::whiteColor());
    auto bar = View::create({0, 0, screen.width(), kBarHeight});
    bar->setBackgroundColor(kBarColor);
    // Keeping 80 points free on both sides clears the buttons, which reach 68 points in from each
    // edge, and keeps the title centred on the bar.
    titleLabel_ = Label::create({80, 0, screen.width() - 160, kBarHeight});
    titleLabel_->setFont(gfx::Font::boldSystemFont(17));
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
    titleLabel_->setText(title());
    bar->addSubview(titleLabel_);
    // The screen owns the buttons and the buttons own their actions, so a strong pointer in an
    // action would be a cycle that never frees the screen. shared_from_this needs a shared owner,
    // which both factories provide.
    const std::weak_ptr<ComposeViewController> weak =
        std::static_pointer_cast<ComposeViewController>(shared_from_this());
    cancelButton_ = barButton({4, 0, 64, kBarHeight}, "取消", false);
    // Here this is only the owner token, compared by address; the action reaches the screen
    // through the weak pointer.
    cancelButton_->addTarget(this, ControlEventTouchUpInside, [weak](Control&) {
        if (const auto self = weak.lock()) {
            self->cancel();
        }
    });
    bar->addSubview(cancelButton_);
    sendButton_ = barButton({screen.width() - 68, 0, 64, kBarHeight}, "发送", true);
    sendButton_->addTarget(this, ControlEventTouchUpInside, [weak](Control&) {
        if (const auto self = weak.lock()) {
            self->send();
        }
    });
    bar->addSubview(sendButton_);
    auto barLine = View::create({0, kBarHeight - 0.5, screen.width(), 0.5});
    barLine->setBackgroundColor(kLineColor);
    bar->addSubview(barLine);
    root->addSubview(bar);

    // y is the top of the next free row. The body's row starts at 88 for a text message and at 132
    // for a mail, which has the subject in between.
    double y = kBarHeight;
    recipientsLabel_ = fieldLine(*root, y, "收件人:", joined(recipients_));
    y += kLineHeight;
    if (mail_) {
        subjectLabel_ = fieldLine(*root, y, "主题:", subject_);
        y += kLineHeight;
    }
    // Four points wider than the rows' column on each side: on a 320 wide screen it runs from 8 to
    // 312.
    bodyView_ = TextView::create({kSideMargin - 4, y + 4, screen.width() - 2 * kSideMargin + 8, 200});
    bodyView_->setFont(gfx::Font::systemFont(15));
    bodyView_->setText(body_);
    root->addSubview(bodyView_);
    setView(root);
}

void ComposeViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    const std::weak_ptr<ComposeViewController> weak =
        std::static_pointer_cast<ComposeViewController>(shared_from_this());
    // The weak pointer lets a dismissed screen go before the delay is over. A tap does not stop
    // the timer, and appearing again starts another; answer ignores whatever comes after the
    // first.
    base::mainQueue().after(kAnswerDelay, [weak] {
        if (const auto self = weak.lock()) {
            self->answer(self->chosen_);
        }
    });
}

// A chosen Cancelled or Saved has no say over a tap: both become Sent here.
void ComposeViewController::send() {
    // A send the run made fail fails; otherwise the member's tap sends.
    answer(chosen_ == Answer::Failed ? Answer::Failed : Answer::Sent);
}

void ComposeViewController::cancel() {
    answer(Answer::Cancelled);
}

void ComposeViewController::answer(Answer answer) {
    if (answered_) {
        return;
    }
    // Set before the callback runs, so a callback that calls send or cancel returns at once
    // instead of answering twice.
    answered_ = true;
    // The callback may dismiss the screen and drop its last reference. This one keeps the screen,
    // and the done_ being run, alive until the callback returns.
    const auto keep = shared_from_this();
    if (done_) {
        done_(answer);
    }
}

} // namespace ui
