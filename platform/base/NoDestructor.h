#pragma once
// Storage for a process-wide object that is created on first use and never destroyed. Threads that are still
// running at exit (queue workers, the delayed-work scheduler) may touch such objects after main returns, so
// they must outlive every static destructor.
//
// The one idiom for a process-wide object: its accessor holds it in a function-local
// `static base::NoDestructor<T>` (no file statics, no bare function-local statics), and registers beside it how
// tests put it back to a fresh state (base::ResetRegistry); one shared by pointer is a base::SharedInstance. An
// implementation that a layer above provides for a layer below is not such an object: it goes into its interface's slot
// (KCCommon/KCHookSlot.h).

#include <new>
#include <utility>

namespace base {

template <class T> class NoDestructor {
public:
    template <class... Args> explicit NoDestructor(Args&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T& operator*() { return *get(); }
    T* operator->() { return get(); }
    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

} // namespace base
