// Reads the shared library's dynamic symbols and checks that the library
// exports exactly its boundary.

#include "DynamicSymbols.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

using namespace testsupport;

namespace {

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

// A name is the library's own when it is defined by the library with strong
// binding (code and data of its own) or mentions one of its own names; weak
// template and type-information instances of the libraries it uses are not.
bool isOwnName(const DynamicSymbol& symbol)
{
    static const std::regex ownWords("LogWriter|Kettleworks|Marrowfinch|PSKeyStore|DeviceLog|platform::|testsupport|testengine");
    return std::regex_search(symbol.demangled, ownWords) || isStrongSymbol(symbol);
}

TEST(ExportedSymbols, AreExactlyTheBoundary)
{
    const std::vector<DynamicSymbol> symbols = definedDynamicSymbols(KETTLEWORKS_LIBRARY_FILE);
    ASSERT_FALSE(symbols.empty()) << "nm found no symbols in " << KETTLEWORKS_LIBRARY_FILE;

    std::set<std::string> own;
    for (const DynamicSymbol& symbol : symbols)
        if (!isToolchainSymbol(symbol) && isOwnName(symbol))
            own.insert(symbol.mangled);

    for (const std::string& name : kExported)
        EXPECT_EQ(own.count(name), 1u) << "not exported: " << name;
    for (const std::string& name : own)
        EXPECT_EQ(kExported.count(name), 1u) << "exported beyond the boundary: " << name;
}

TEST(ExportedSymbols, CFunctionsAreUnmangledCode)
{
    std::set<std::string> found;
    for (const DynamicSymbol& symbol : definedDynamicSymbols(KETTLEWORKS_LIBRARY_FILE)) {
        if (kCFunctions.count(symbol.mangled) != 0) {
            EXPECT_EQ(symbol.type, "T") << symbol.mangled;
            found.insert(symbol.mangled);
        }
    }
    EXPECT_EQ(found, kCFunctions);
}

}  // namespace
