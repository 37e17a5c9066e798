// The library as a host loads it: dlopen, then the exported names alone.

#include "IKettleworksImpl.h"
#include "LogWriter.h"
#include "RecordBuilder.h"
#include "Sandbox.h"
#include "SimulatedEngine.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// The shared library, open for the test's length.
class LoadedLibrary {
public:
    // RTLD_NOW resolves the library's undefined functions at load, so a missing one shows up here
    // as a null handle and not in the middle of a test. The constructor reports nothing itself;
    // callers check loaded().
    explicit LoadedLibrary(const char* path) : handle_(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary()
    {
        if (handle_ != nullptr)
            ::dlclose(handle_);
    }
    // A copy would close the same handle a second time.
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }

    // Function is a function type such as void(LogLevel), and the result is a pointer to it, null
    // when the name is not found. Nothing checks the type against the library, so it must match
    // the real signature. Check loaded() before calling this.
    template <typename Function>
    Function* find(const char* name) const
    {
        return reinterpret_cast<Function*>(::dlsym(handle_, name));
    }

private:
    void* handle_;
};

class Host : public ::testing::Test {
protected:
    Host()
    {
        // The facade reads its set-up on its first logging call, so the configuration has to be in
        // place before a test makes one.
        sandbox.writeAllUsersConfig(captureAppender(sandbox.recordsFile()) + rootLogger("ALL", {"Capture"}));
        testengine::reset();
    }

    // Declared before the library, so it is destroyed after it: the library is closed while the
    // sandbox still exists.
    Sandbox sandbox;
    LoadedLibrary library{KETTLEWORKS_LIBRARY_FILE};
};

TEST_F(Host, FindsEveryExportByItsUnmangledName)
{
    ASSERT_TRUE(library.loaded()) << ::dlerror();
    for (const char* name : {"getKettleworks", "LogWriter_trace", "LogWriter_debug", "LogWriter_info",
                             "LogWriter_warn", "LogWriter_error", "LogWriter_fatal", "LogWriter_logassert",
                             "LogWriter_setLogLevel", "LogWriter_getLogLevel", "LogWriter_setLogFilename"})
        EXPECT_NE(library.find<void()>(name), nullptr) << name;
    // Names outside the boundary must not be found.
    EXPECT_EQ(library.find<void()>("LogWriter_formatMessage"), nullptr);
    EXPECT_EQ(library.find<void()>("LogWriter_init"), nullptr);
}

TEST_F(Host, WritesAndReadsKeysThroughTheInterface)
{
    ASSERT_TRUE(library.loaded()) << ::dlerror();
    auto* getKettleworks = library.find<IKettleworksImpl*()>("getKettleworks");
    auto* setLogLevel = library.find<void(LogLevel)>("LogWriter_setLogLevel");
    auto* info = library.find<void(const char*, const char*, const char*)>("LogWriter_info");
    ASSERT_NE(getKettleworks, nullptr);
    ASSERT_NE(setLogLevel, nullptr);
    ASSERT_NE(info, nullptr);

    info("host starts", "Host.cpp", "12");
    // 0x0100 is 256, the base address used by the shadowed records below. The test expects their
    // value in key 1208, not in key 256.
    testengine::seedKey(1200, {0x0100});
    IKettleworksImpl* settings = getKettleworks();
    ASSERT_NE(settings, nullptr);
    // A second call must hand back the same singleton.
    EXPECT_EQ(getKettleworks(), settings);

    const KettleworkParams writes[2] = {
        makeRecord({{"name", u"plain"}, {"address", u"40"}, {"format", u"wordString"}, {"value", u"Hi"}}),
        makeRecord({{"name", u"shadowed"}, {"address", u"256"}, {"format", u"word"}, {"value", u"0xbeef"},
                    {"shadowed", u"1"}})};
    EXPECT_EQ(settings->WritePSKeyStore(writes, 2, 0), Marrowfinch::DM::DMResult_Success);
    EXPECT_EQ(testengine::keyWords(1208), std::vector<std::uint16_t>{0xBEEF});

    // Reads back the two addresses just written; the word must return as lower-case hexadecimal
    // text.
    KettleworkParams reads[2] = {
        makeRecord({{"address", u"40"}, {"format", u"wordString"}, {"numWords", u"8"}}, 8),
        makeRecord({{"address", u"256"}, {"format", u"word"}, {"numWords", u"1"}, {"shadowed", u"1"}}, 1)};
    EXPECT_EQ(settings->ReadPSKeyStore(reads, 2, 0), Marrowfinch::DM::DMResult_Success);
    EXPECT_EQ(fieldText(reads[0].value), u"Hi");
    EXPECT_EQ(fieldText(reads[1].value), u"0xbeef");

    EXPECT_EQ(settings->SetInitialBootMode(2), 0);
    EXPECT_EQ(settings->DisableDeviceVM(true), 0);
    // The level change is itself recorded even when it turns logging off, so the test expects it
    // to be the last record captured, with nothing from Release after it.
    setLogLevel(LogLevel_Off);
    settings->Release();

    const std::vector<std::string> records = sandbox.records();
    // Guards the indexing below and leaves room for the start-up record, the host's own and a
    // separate last one.
    ASSERT_GE(records.size(), 3u);
    EXPECT_TRUE(isStartupRecord(records[0]));
    EXPECT_EQ(messageOf(records[1]), "host starts");
    EXPECT_EQ(messageOf(records.back()), "Log level set to: 0");
}

}  // namespace
