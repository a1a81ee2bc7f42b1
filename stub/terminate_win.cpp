// The C++ run-time's default terminate handler prints the type of an
// uncaught exception, and to do so links its symbol demangler: some 45 KB of
// a stub that must stay small. An installer has nobody to read that line (it
// has no console), so terminating simply ends the process; the run itself
// catches what it expects.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
