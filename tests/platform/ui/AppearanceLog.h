#pragma once
// A screen for container tests: it writes its appearance and containment calls into a log shared by the
// screens of a test ("A willAppear animated", "B didDisappear", "A didMoveTo nothing"), and fills its view with
// a colour so that pictures tell the screens apart.

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

using AppearanceLog = std::vector<std::string>;

class LoggedScreen : public ui::ViewController {
public:
    LoggedScreen(std::string name, AppearanceLog& log, gfx::Color color = gfx::Color::whiteColor())
        : name_(std::move(name)), log_(log), color_(color) {}

    static std::shared_ptr<LoggedScreen> make(std::string name, AppearanceLog& log,
                                              gfx::Color color = gfx::Color::whiteColor()) {
        return std::make_shared<LoggedScreen>(std::move(name), log, color);
    }

    const std::string& name() const { return name_; }

    void viewDidLoad() override { view()->setBackgroundColor(color_); }
    void viewWillAppear(bool animated) override {
        ViewController::viewWillAppear(animated);
        write("willAppear", animated);
    }
    void viewDidAppear(bool animated) override {
        ViewController::viewDidAppear(animated);
        write("didAppear", animated);
    }
    void viewWillDisappear(bool animated) override {
        ViewController::viewWillDisappear(animated);
        write("willDisappear", animated);
    }
    void viewDidDisappear(bool animated) override {
        ViewController::viewDidDisappear(animated);
        write("didDisappear", animated);
    }
    void didMoveToParentViewController(ui::ViewController* parent) override {
        log_.push_back(name_ + " didMoveTo " + (parent ? "parent" : "nothing"));
    }

private:
    void write(const char* call, bool animated) { log_.push_back(name_ + " " + call + (animated ? " animated" : "")); }

    std::string name_;
    AppearanceLog& log_;
    gfx::Color color_;
};

} // namespace testsupport
