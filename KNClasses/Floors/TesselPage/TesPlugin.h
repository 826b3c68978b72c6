#pragma once
// The base of the plug-ins that answer page scripts' commands. A page makes one object per plug-in class, on
// the first command addressed to it, and lets it go with the page. A plug-in names its commands in its
// constructor (registerCommand); the page calls a command with the command's arguments (the first is the
// callback id) and options. It answers by writing callback scripts into its page.
//
// Plug-in classes are made by name from the plug-in table, through registerClass.
//
// Main thread only.

#include "KLBaseLibs/Tessel/TesPluginResult.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TesselBaseViewController;

class TesPlugin : public std::enable_shared_from_this<TesPlugin> {
public:
    using Command = std::function<void(base::Array& arguments, base::Dictionary& options)>;
    using Factory = std::function<std::shared_ptr<TesPlugin>(const std::shared_ptr<TesselBaseViewController>& page,
                                                             const std::optional<base::Value>& settings)>;

    // initWithController: and initWithController:settings:.
    explicit TesPlugin(const std::shared_ptr<TesselBaseViewController>& controller,
                       std::optional<base::Value> settings = std::nullopt);
    virtual ~TesPlugin() = default;

    // Makes a plug-in class known under its class name; a later registration replaces the earlier.
    static void registerClass(std::string className, Factory factory);
    static std::shared_ptr<TesPlugin> create(std::string_view className,
                                             const std::shared_ptr<TesselBaseViewController>& page,
                                             const std::optional<base::Value>& settings);
    static void resetForTesting();

    bool respondsToCommand(std::string_view methodName) const;
    // False when the plug-in has no such command.
    bool invoke(std::string_view methodName, base::Array& arguments, base::Dictionary& options);

    // With fewer arguments than expected, writes an error callback (status 9) to the first argument's id.
    bool verifyArguments(const base::Array& arguments, size_t expectedCount, bool hasCallbackId = true);

    // Evaluates the script in the page's web view; nothing without a page or a web view, or when the
    // document shown is not the product's.
    std::optional<std::string> writeJavascript(std::string_view script);
    // The callback script, run after the page's current script (a zero timer).
    std::optional<std::string> success(const TesPluginResult& result, std::string_view callbackId);
    std::optional<std::string> error(const TesPluginResult& result, std::string_view callbackId);

    std::shared_ptr<TesselBaseViewController> controller() const { return controller_.lock(); }
    void setController(std::weak_ptr<TesselBaseViewController> controller) { controller_ = std::move(controller); }
    const std::optional<base::Value>& settings() const { return settings_; }
    void setSettings(std::optional<base::Value> settings) { settings_ = std::move(settings); }

protected:
    void registerCommand(std::string name, Command command);
    // A command bound to a member function; the table lives inside the plug-in, so it never outlives it.
    template <class T> void registerCommand(std::string name, void (T::*method)(base::Array&, base::Dictionary&)) {
        registerCommand(std::move(name), [this, method](base::Array& arguments, base::Dictionary& options) {
            (static_cast<T*>(this)->*method)(arguments, options);
        });
    }

private:
    std::weak_ptr<TesselBaseViewController> controller_;
    std::optional<base::Value> settings_;
    std::map<std::string, Command, std::less<>> commands_;
    base::SequenceChecker sequence_;
};

// The smallest plug-in: accepts the page's console messages and drops them.
class TesDebugConsole : public TesPlugin {
public:
    static constexpr std::string_view kClassName = "TesDebugConsole";
    explicit TesDebugConsole(const std::shared_ptr<TesselBaseViewController>& controller,
                             std::optional<base::Value> settings = std::nullopt);
};
