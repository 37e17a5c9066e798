/*
 * Lists a shared library's exports by running nm twice, once with raw and once with demangled
 * names, and pairing the two outputs line by line.
 */
#include "DynamicSymbols.h"

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

namespace testsupport {

std::vector<std::string> commandLines(const std::string& command)
{
    // The deleter closes the pipe on every return path, and unique_ptr does not call it for a null
    // pipe.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::vector<std::string> lines;
    if (!pipe)
        return lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<DynamicSymbol> definedDynamicSymbols(const std::string& library)
{
    const std::vector<std::string> raw = commandLines("nm -D --defined-only '" + library + "'");
    const std::vector<std::string> demangled = commandLines("nm -D -C --defined-only '" + library + "'");
    std::vector<DynamicSymbol> symbols;
    // Stops at the shorter list, so a failed command gives no symbols instead of a bad index.
    for (std::size_t i = 0; i < raw.size() && i < demangled.size(); ++i) {
        std::istringstream rawFields(raw[i]);
        std::string address;
        DynamicSymbol symbol;
        rawFields >> address >> symbol.type >> symbol.mangled;
        std::istringstream demangledFields(demangled[i]);
        std::string type;
        demangledFields >> address >> type;
        // Demangled names contain spaces, so the rest of the line is taken; >> would cut "f(int,
        // char)" after the comma.
        std::getline(demangledFields >> std::ws, symbol.demangled);
        symbols.push_back(symbol);
    }
    return symbols;
}

bool isStrongSymbol(const DynamicSymbol& symbol)
{
    static const std::string strongTypes = "TDBRG";
    // The length test matters because find would also accept an empty type, or "TD" as a
    // substring.
    return symbol.type.size() == 1 && strongTypes.find(symbol.type) != std::string::npos;
}

bool isToolchainSymbol(const DynamicSymbol& symbol)
{
    static const std::set<std::string> linkerNames = {"_init", "_fini", "_edata", "_end", "__bss_start"};
    // AddressSanitizer's one-definition indicators for exported globals.
    return linkerNames.count(symbol.mangled) != 0 || symbol.mangled.rfind("__odr_asan", 0) == 0;
}

}  // namespace testsupport
