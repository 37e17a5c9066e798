#ifndef KETTLEWORKS_TESTS_DYNAMICSYMBOLS_H
#define KETTLEWORKS_TESTS_DYNAMICSYMBOLS_H

// What a shared library exports, as nm and readelf see it.

#include <string>
#include <vector>

namespace testsupport {

struct DynamicSymbol {
    std::string type;  // nm's letter: T, D, B, R, W, V, u, ...
    std::string mangled;
    std::string demangled;
};

// The lines a command prints on its standard output.
std::vector<std::string> commandLines(const std::string& command);

// The library's defined dynamic symbols (nm -D --defined-only).
std::vector<DynamicSymbol> definedDynamicSymbols(const std::string& library);

// Code and data of the library's own: strong binding. Weak instances of
// templates and type information from other libraries' headers are not.
bool isStrongSymbol(const DynamicSymbol& symbol);

// Names the linker or a sanitizer adds to every library.
bool isToolchainSymbol(const DynamicSymbol& symbol);

}  // namespace testsupport

#endif
