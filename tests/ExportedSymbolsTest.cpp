// Reads the shared library's dynamic symbols and checks that the library
// exports exactly its boundary.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

struct Symbol {
    std::string type;
    std::string mangled;
    std::string demangled;
};

std::vector<std::string> commandLines(const std::string& command)
{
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

// "address type name" lines of nm.
std::vector<Symbol> definedDynamicSymbols()
{
    const std::string library = KETTLEWORKS_LIBRARY_FILE;
    const std::vector<std::string> raw = commandLines("nm -D --defined-only '" + library + "'");
    const std::vector<std::string> demangled = commandLines("nm -D -C --defined-only '" + library + "'");
    std::vector<Symbol> symbols;
    for (std::size_t i = 0; i < raw.size() && i < demangled.size(); ++i) {
        std::istringstream rawFields(raw[i]);
        std::string address;
        Symbol symbol;
        rawFields >> address >> symbol.type >> symbol.mangled;
        const std::size_t nameStart = demangled[i].find(' ', demangled[i].find(' ') + 1);
        symbol.demangled = nameStart == std::string::npos ? "" : demangled[i].substr(nameStart + 1);
        symbols.push_back(symbol);
    }
    return symbols;
}

// The library's boundary.
const std::set<std::string> kExported = {
    // The logging facade, as C names.
    "LogWriter_trace", "LogWriter_debug", "LogWriter_info", "LogWriter_warn", "LogWriter_error", "LogWriter_fatal",
    "LogWriter_logassert", "LogWriter_setLogLevel", "LogWriter_getLogLevel", "LogWriter_setLogFilename",
    // The factory, as a C name.
    "getKettleworks",
    // IKettleworksImpl: its constructors and assignment, its virtual table and
    // type information.
    "_ZN16IKettleworksImplC1Ev", "_ZN16IKettleworksImplC2Ev", "_ZN16IKettleworksImplC1ERKS_",
    "_ZN16IKettleworksImplC2ERKS_", "_ZN16IKettleworksImplaSERKS_", "_ZTV16IKettleworksImpl",
    "_ZTI16IKettleworksImpl", "_ZTS16IKettleworksImpl",
    // Kettleworks: constructors, destructor, assignment, operator delete, the
    // singleton and its pointer, the five operations, virtual table and type
    // information.
    "_ZN11KettleworksC1Ev", "_ZN11KettleworksC2Ev", "_ZN11KettleworksC1ERKS_", "_ZN11KettleworksC2ERKS_",
    "_ZN11KettleworksD1Ev", "_ZN11KettleworksD2Ev", "_ZN11KettleworksaSERKS_", "_ZN11KettleworksdlEPv",
    "_ZN11Kettleworks8InstanceEv", "_ZN11Kettleworks9instance_E", "_ZN11Kettleworks7ReleaseEv",
    "_ZN11Kettleworks18SetInitialBootModeEi", "_ZN11Kettleworks15DisableDeviceVMEb",
    "_ZN11Kettleworks15WritePSKeyStoreEPK16KettleworkParamsji",
    "_ZN11Kettleworks14ReadPSKeyStoreEP16KettleworkParamsji", "_ZTV11Kettleworks", "_ZTI11Kettleworks",
    "_ZTS11Kettleworks",
};

// The C names among them.
const std::set<std::string> kCFunctions = {
    "LogWriter_trace", "LogWriter_debug", "LogWriter_info", "LogWriter_warn", "LogWriter_error", "LogWriter_fatal",
    "LogWriter_logassert", "LogWriter_setLogLevel", "LogWriter_getLogLevel", "LogWriter_setLogFilename",
    "getKettleworks",
};

// Linker-made names that every shared library has.
const std::set<std::string> kToolchain = {"_init", "_fini", "_edata", "_end", "__bss_start"};

// AddressSanitizer's one-definition indicators for exported globals.
bool isToolchainName(const std::string& name)
{
    return kToolchain.count(name) != 0 || name.rfind("__odr_asan", 0) == 0;
}

// A name is the library's own when it is defined by the library with strong
// binding (code and data of its own) or mentions one of its own names; weak
// template and type-information instances of the libraries it uses are not.
bool isOwnName(const Symbol& symbol)
{
    static const std::regex ownWords("LogWriter|Kettleworks|Marrowfinch|PSKeyStore|DeviceLog|platform::|testsupport|testengine");
    if (std::regex_search(symbol.demangled, ownWords))
        return true;
    static const std::string strongTypes = "TDBRG";
    return symbol.type.size() == 1 && strongTypes.find(symbol.type) != std::string::npos;
}

TEST(ExportedSymbols, AreExactlyTheBoundary)
{
    const std::vector<Symbol> symbols = definedDynamicSymbols();
    ASSERT_FALSE(symbols.empty()) << "nm found no symbols in " << KETTLEWORKS_LIBRARY_FILE;

    std::set<std::string> own;
    for (const Symbol& symbol : symbols)
        if (!isToolchainName(symbol.mangled) && isOwnName(symbol))
            own.insert(symbol.mangled);

    for (const std::string& name : kExported)
        EXPECT_EQ(own.count(name), 1u) << "not exported: " << name;
    for (const std::string& name : own)
        EXPECT_EQ(kExported.count(name), 1u) << "exported beyond the boundary: " << name;
}

TEST(ExportedSymbols, CFunctionsAreUnmangledCode)
{
    std::set<std::string> found;
    for (const Symbol& symbol : definedDynamicSymbols()) {
        if (kCFunctions.count(symbol.mangled) != 0) {
            EXPECT_EQ(symbol.type, "T") << symbol.mangled;
            found.insert(symbol.mangled);
        }
    }
    EXPECT_EQ(found, kCFunctions);
}

}  // namespace
