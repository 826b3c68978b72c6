/*
 * Keeps a process-wide table of plug-in factories by class name, and gives each plug-in its own
 * table of commands that can be called by name. A plug-in is created for one page, registers its
 * commands, and is then asked to run them through invoke. Answers travel back as scripts: success,
 * error and the argument check all end in writeJavascript, which decides whether the page may
 * receive them.
 */
#include "KNClasses/Floors/TesselPage/TesPlugin.h"

#include "KNClasses/Floors/TesselPage/TesselBaseViewController.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

namespace {

// Built on first use and never destroyed, so lookups made while the process exits still find a
// valid map. The transparent comparator lets create search with a string_view without building a
// string.
std::map<std::string, TesPlugin::Factory, std::less<>>& pluginClasses() {
    static base::NoDestructor<std::map<std::string, TesPlugin::Factory, std::less<>>> classes;
    static const base::ResetRegistry::Registration reset("TesPlugin", [] { TesPlugin::resetForTesting(); });
    return *classes;
}

} // namespace

TesPlugin::TesPlugin(const std::shared_ptr<TesselBaseViewController>& controller, std::optional<base::Value> settings)
    : controller_(controller), settings_(std::move(settings)) {}

// Registering a name again replaces its earlier factory.
void TesPlugin::registerClass(std::string className, Factory factory) {
    pluginClasses()[std::move(className)] = std::move(factory);
}

// Returns null for a name that was never registered, so callers have to check the result.
std::shared_ptr<TesPlugin> TesPlugin::create(std::string_view className,
                                             const std::shared_ptr<TesselBaseViewController>& page,
                                             const std::optional<base::Value>& settings) {
    const auto& classes = pluginClasses();
    const auto found = classes.find(className);
    return found == classes.end() ? nullptr : found->second(page, settings);
}

void TesPlugin::resetForTesting() {
    pluginClasses().clear();
}

// A later command of the same name replaces the earlier one, which lets a subclass constructor
// override what its base registered.
void TesPlugin::registerCommand(std::string name, Command command) {
    commands_[std::move(name)] = std::move(command);
}

bool TesPlugin::respondsToCommand(std::string_view methodName) const {
    sequence_.check();
    return commands_.find(methodName) != commands_.end();
}

// False means only that the name is unknown; true says the command ran, not that it succeeded.
// Arguments and options go by reference, so a command can change the caller's copies.
bool TesPlugin::invoke(std::string_view methodName, base::Array& arguments, base::Dictionary& options) {
    sequence_.check();
    const auto found = commands_.find(methodName);
    if (found == commands_.end()) {
        return false;
    }
    // A copy: the command may replace the plug-in's table while it runs.
    const Command command = found->second;
    command(arguments, options);
    return true;
}

// Checks a minimum, not an exact count: three arguments pass where two are expected. The callback
// id counts as an argument too. With one argument, two expected and hasCallbackId set, the page's
// error callback gets "was 1, expected 2".
bool TesPlugin::verifyArguments(const base::Array& arguments, size_t expectedCount, bool hasCallbackId) {
    sequence_.check();
    if (arguments.size() >= expectedCount) {
        return true;
    }
    // The id is the first argument, so with an empty array there is nobody to tell and only the
    // false result remains.
    if (hasCallbackId && !arguments.empty()) {
        const std::string text = "Incorrect no. of arguments for plugin: was " + std::to_string(arguments.size()) +
                                 ", expected " + std::to_string(expectedCount);
        const std::string_view id = arguments.front().asString().value_or("");
        writeJavascript(TesPluginResult(TesPluginResult::kError, base::Value(text)).toErrorCallbackString(id));
    }
    return false;
}

std::optional<std::string> TesPlugin::writeJavascript(std::string_view script) {
    sequence_.check();
    const auto page = controller();
    // A foreign document that replaced the product's page hears nothing of its commands.
    if (!page || !page->webView() || !page->documentMayUseBridge()) {
        return std::nullopt;
    }
    return page->webView()->stringByEvaluatingJavaScriptFromString(script);
}

// The zero timeout runs the callback after the current script evaluation has returned, so the text
// returned here is not the callback's own result.
std::optional<std::string> TesPlugin::success(const TesPluginResult& result, std::string_view callbackId) {
    sequence_.check();
    return writeJavascript("setTimeout(function() { " + result.toSuccessCallbackString(callbackId) + "; }, 0);");
}

std::optional<std::string> TesPlugin::error(const TesPluginResult& result, std::string_view callbackId) {
    sequence_.check();
    return writeJavascript("setTimeout(function() { " + result.toErrorCallbackString(callbackId) + "; }, 0);");
}

TesDebugConsole::TesDebugConsole(const std::shared_ptr<TesselBaseViewController>& controller,
                                 std::optional<base::Value> settings)
    : TesPlugin(controller, std::move(settings)) {
    // The empty body makes "log" a known command: invoke returns true and the message is dropped.
    registerCommand("log", [](base::Array&, base::Dictionary&) {});
}
