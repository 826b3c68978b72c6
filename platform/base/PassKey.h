#pragma once
// The one passkey of the client: a constructor that takes base::PassKey<T> is public, so std::make_shared can
// call it, yet only T can make the key. A class whose instances must come from its own factory (a shared
// singleton, an object that needs shared_from_this at once) declares
//
//     explicit KCThing(base::PassKey<KCThing>);
//
// and makes itself with std::make_shared<KCThing>(base::PassKey<KCThing>()).

namespace base {

template <class T> class PassKey {
    friend T;
    PassKey() = default;
};

} // namespace base
