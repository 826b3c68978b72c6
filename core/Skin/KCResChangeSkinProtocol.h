#pragma once
// What an object that follows the skin implements. The skin manager calls changeSkinAction on every registered
// object once the new skin's tables are loaded; the object restyles itself there from the manager's lookups.
//
// Registration (KCResManager::addChangeSkinObject) does not keep the object alive. Register once the object is
// owned by a std::shared_ptr (a create() factory does it), and unregister in the destructor; an object that is
// gone without unregistering is skipped, never called.

class KCResManager;

class KCResChangeSkinProtocol {
public:
    // What the manager does with an observer right after its changeSkinAction: the base view and the base cell
    // lay out again, the base screen hears viewWillAppear(false).
    enum class SkinFollowUp { None, Layout, Reappear };

    virtual ~KCResChangeSkinProtocol() = default;

    // Optional; the default does nothing.
    virtual void changeSkinAction(KCResManager& manager) { (void)manager; }
    // The base view, base cell and base screen classes answer Layout or Reappear; others keep None.
    virtual SkinFollowUp skinFollowUp() const { return SkinFollowUp::None; }
};
