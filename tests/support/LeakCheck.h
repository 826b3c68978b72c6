#pragma once
// The leak check at the end of a test program built with AddressSanitizer.
//
// Suppressed leaks (the system libraries' caches) are matched by module, which needs no symbols, yet the checker
// asks for the symbols of each leak's first frame (the allocator's, in the program itself) before it looks at the
// next one, and so starts a symbolizer in every program. This module gives the sanitizers a symbolizer of its own
// that starts llvm-symbolizer when asked, like theirs, except during a first, quiet check: there it answers
// nothing, so only the module suppressions apply, and that check's report is dropped. When the first check finds
// no leak the program ends without a symbolizer; otherwise the check runs again in full (function suppressions,
// symbolized report, the failing exit code), as it always did.

namespace testsupport {

// Runs the check (fatal on a leak); a no-op without AddressSanitizer.
void checkLeaksAtExit();

} // namespace testsupport
