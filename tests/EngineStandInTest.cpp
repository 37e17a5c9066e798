// Run with the alternate engine's folder first on the loader's path: the
// library then imports the engine's six operations from that library instead.

#include "IKettleworksImpl.h"
#include "RecordBuilder.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

using namespace testsupport;

namespace {

TEST(EngineStandIn, AnyLibraryWithTheSixOperationsServes)
{
    Sandbox sandbox;
    void* library = ::dlopen(KETTLEWORKS_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto* getKettleworks = reinterpret_cast<IKettleworksImpl* (*)()>(::dlsym(library, "getKettleworks"));
    auto* alternateCalls = reinterpret_cast<int (*)()>(::dlsym(library, "alternateEngineCalls"));
    ASSERT_NE(getKettleworks, nullptr);
    ASSERT_NE(alternateCalls, nullptr) << "the simulated engine was loaded instead";

    KettleworkParams record = makeRecord({{"address", u"1"}, {"format", u"word"}, {"numWords", u"1"}}, 1);
    IKettleworksImpl* settings = getKettleworks();
    EXPECT_EQ(settings->ReadPSKeyStore(&record, 1, -1), Marrowfinch::DM::DMResult_Success);
    EXPECT_EQ(fieldText(record.value), u"0xa17");
    EXPECT_EQ(alternateCalls(), 3) << "open, read, close";
    settings->Release();
    ::dlclose(library);
}

}  // namespace
