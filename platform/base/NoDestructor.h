#pragma once
// Storage for a process-wide object that is created on first use and never destroyed. Threads that are still
// running at exit (queue workers, the delayed-work scheduler) may touch such objects after main returns, so
// they must outlive every static destructor.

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
