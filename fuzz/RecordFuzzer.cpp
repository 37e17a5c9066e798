// The write and the read of one record, alone and as an array of copies of it,
// against simulated engine answers taken from the input.
//
// Input: the record's 4612 bytes (zero-filled when the input is shorter), then
// a script read front to back, every value little-endian and 0 once the input
// runs out:
//   u8   facade level, modulo 3: 0 Off, 1 Error, 2 Debug
//   i32  keyListIndex
//   u8   records in the array operations, modulo 4
//   u8   failed opens before the engine opens (60 or more: none opens)
//   u8   seeded keys, modulo 5; each: u16 key, u16 word count, the words
//   u8   scripted reads, modulo 9; each: u8 result, u16 word count, the words,
//        u8 returned-length flag (odd: a u16 returned length follows), u32 error
//   u8   scripted writes, modulo 5; each: u8 result, u32 error
// A result byte that is odd is 1; an even one is its int8 value halved.
//
// A numWords that parses above 131072 is first cut to a smaller decimal, so
// that reads stay within the memory limit. Every operation starts from a reset
// engine with the same keys and scripts.

#include "Kettleworks.h"
#include "KettleworkParams.h"
#include "LogWriter.h"
#include "PSKeyStore.h"
#include "ParamRecord.h"
#include "SimulatedEngine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::uint16_t>;

constexpr std::size_t kRecordSize = sizeof(KettleworkParams);
constexpr std::size_t kValueBegin = offsetof(KettleworkParams, value);
constexpr std::size_t kValueEnd = offsetof(KettleworkParams, keyValSize);
// A read allocates numWords words: more than a key can return, far less than
// the memory limit.
constexpr std::int32_t kMostWords = 1 << 17;

void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "RecordFuzzer: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}

class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t remaining() const { return size_ - position_; }

    std::uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }

    std::uint16_t u16()
    {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }

    std::uint32_t u32()
    {
        const std::uint32_t low = u16();
        return low | static_cast<std::uint32_t>(u16()) << 16;
    }

    std::int32_t result()
    {
        const std::uint8_t b = byte();
        return (b & 1) != 0 ? 1 : static_cast<std::int8_t>(b) / 2;
    }

    Words words()
    {
        const std::size_t count = std::min<std::size_t>(u16(), remaining() / 2);
        Words words(count);
        for (std::uint16_t& word : words)
            word = u16();
        return words;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

struct SeededKey {
    std::uint16_t key;
    Words words;
};

struct ScriptedWrite {
    std::int32_t result;
    std::uint32_t errorCode;
};

struct Setup {
    LogLevel level = LogLevel_Off;
    std::int32_t keyListIndex = -1;
    unsigned int count = 1;
    int failedOpens = 0;
    std::vector<SeededKey> keys;
    std::vector<testengine::ReadAnswer> reads;
    std::vector<ScriptedWrite> writes;
};

Setup parseSetup(Script& script)
{
    Setup setup;
    constexpr LogLevel kLevels[] = {LogLevel_Off, LogLevel_Error, LogLevel_Debug};
    setup.level = kLevels[script.byte() % 3];
    setup.keyListIndex = static_cast<std::int32_t>(script.u32());
    setup.count = script.byte() % 4;
    setup.failedOpens = script.byte();
    for (int n = script.byte() % 5; n > 0; --n) {
        const std::uint16_t key = script.u16();
        setup.keys.push_back({key, script.words()});
    }
    for (int n = script.byte() % 9; n > 0; --n) {
        testengine::ReadAnswer answer;
        answer.result = script.result();
        answer.words = script.words();
        if ((script.byte() & 1) != 0)
            answer.returnedLength = script.u16();
        answer.errorCode = script.u32();
        setup.reads.push_back(std::move(answer));
    }
    for (int n = script.byte() % 5; n > 0; --n) {
        const std::int32_t result = script.result();
        setup.writes.push_back({result, script.u32()});
    }
    return setup;
}

void prepareEngine(const Setup& setup)
{
    testengine::reset();
    testengine::failOpens(setup.failedOpens);
    for (const SeededKey& key : setup.keys)
        testengine::seedKey(key.key, key.words);
    for (const testengine::ReadAnswer& answer : setup.reads)
        testengine::scriptRead(answer);
    for (const ScriptedWrite& write : setup.writes)
        testengine::scriptWrite(write.result, write.errorCode);
}

// Copies of one record, the last of them at the very end of its heap block,
// so that touching anything past the last field is caught.
class Records {
public:
    Records(const KettleworkParams& original, unsigned int count)
        : bytes_(new unsigned char[count * kRecordSize]), count_(count)
    {
        for (unsigned int i = 0; i < count; ++i)
            ::new (bytes_.get() + i * kRecordSize) KettleworkParams(original);
    }

    KettleworkParams* data() { return reinterpret_cast<KettleworkParams*>(bytes_.get()); }
    const KettleworkParams& operator[](unsigned int i) { return data()[i]; }
    unsigned int count() const { return count_; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    unsigned int count_;
};

bool sameBytes(const KettleworkParams& a, const KettleworkParams& b, std::size_t begin, std::size_t end)
{
    return std::memcmp(reinterpret_cast<const unsigned char*>(&a) + begin,
                       reinterpret_cast<const unsigned char*>(&b) + begin, end - begin) == 0;
}

bool sameOutsideValue(const KettleworkParams& a, const KettleworkParams& b)
{
    return sameBytes(a, b, 0, kValueBegin) && sameBytes(a, b, kValueEnd, kRecordSize);
}

bool valueEndsWithNul(const KettleworkParams& record)
{
    return std::find(std::begin(record.value), std::end(record.value), u'\0') != std::end(record.value);
}

// A numWords that parses above kMostWords is replaced by a smaller decimal,
// so that the allocation of a read stays within the memory limit.
void boundWordCount(KettleworkParams& record)
{
    const std::int32_t words = PSKeyStore::ParseDecimal(record.numWords);
    if (words <= kMostWords)
        return;
    const std::string text = std::to_string(words % (kMostWords + 1));
    std::fill(std::begin(record.numWords), std::end(record.numWords), u'\0');
    std::copy(text.begin(), text.end(), record.numWords);
}

// The single-record operations take an open handle; they also get the 0 of a
// failed open, which the engine refuses.
template <typename Operation>
std::int32_t withEngine(Operation operation)
{
    const std::uint32_t handle = PSKeyStore::OpenTestEngine();
    const std::int32_t result = operation(handle);
    if (handle != 0)
        PSKeyStore::CloseTestEngine(handle);
    return result;
}

void writeOne(const KettleworkParams& original, const Setup& setup)
{
    prepareEngine(setup);
    Records record(original, 1);
    const std::int32_t result = withEngine([&](std::uint32_t handle) {
        return PSKeyStore::WritePStoreKey(record.data(), handle, setup.keyListIndex);
    });
    require(result == 0 || result == -1, "WritePStoreKey returned neither 0 nor -1");
    require(sameBytes(record[0], original, 0, kRecordSize), "WritePStoreKey changed its record");
}

void readOne(const KettleworkParams& original, const Setup& setup)
{
    prepareEngine(setup);
    Records record(original, 1);
    const std::int32_t result = withEngine([&](std::uint32_t handle) {
        return PSKeyStore::ReadPStoreKey(record.data(), handle, setup.keyListIndex);
    });
    require(sameOutsideValue(record[0], original), "ReadPStoreKey changed a field other than value");
    if (result == 0)
        require(valueEndsWithNul(record[0]), "ReadPStoreKey left value without a NUL");
    else
        require(result == -1 && sameBytes(record[0], original, kValueBegin, kValueEnd),
                "failed ReadPStoreKey changed value, or returned neither 0 nor -1");
}

void writeArray(const KettleworkParams& original, const Setup& setup)
{
    prepareEngine(setup);
    Records records(original, setup.count);
    const Marrowfinch::DM::DMResult result =
        getKettleworks()->WritePSKeyStore(records.data(), records.count(), setup.keyListIndex);
    require(result == Marrowfinch::DM::DMResult_Success || result == Marrowfinch::DM::DMResult_Failure,
            "WritePSKeyStore returned an unknown result");
    for (unsigned int i = 0; i < records.count(); ++i)
        require(sameBytes(records[i], original, 0, kRecordSize), "WritePSKeyStore changed a record");
}

void readArray(const KettleworkParams& original, const Setup& setup)
{
    prepareEngine(setup);
    Records records(original, setup.count);
    const Marrowfinch::DM::DMResult result =
        getKettleworks()->ReadPSKeyStore(records.data(), records.count(), setup.keyListIndex);
    require(result == Marrowfinch::DM::DMResult_Success || result == Marrowfinch::DM::DMResult_Failure,
            "ReadPSKeyStore returned an unknown result");
    for (unsigned int i = 0; i < records.count(); ++i) {
        const KettleworkParams& record = records[i];
        require(sameOutsideValue(record, original), "ReadPSKeyStore changed a field other than value");
        // A record that failed keeps its value; one that was read ends it with a NUL.
        const bool unchanged = sameBytes(record, original, kValueBegin, kValueEnd);
        require(valueEndsWithNul(record) || unchanged, "ReadPSKeyStore left value without a NUL");
        if (result == Marrowfinch::DM::DMResult_Success)
            require(valueEndsWithNul(record), "successful ReadPSKeyStore left value without a NUL");
    }
}

// The facade's own level; the record texts are built only for enabled levels.
void useLevel(LogLevel level)
{
    static std::optional<LogLevel> current;
    if (current == level)
        return;
    LogWriter_setLogLevel(level);
    current = level;
}

fs::path sandboxRoot;

void removeSandbox()
{
    std::error_code ignored;
    fs::remove_all(sandboxRoot, ignored);
}

void writeText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Folders of this process and a configuration whose records go to /dev/null
// through both layouts the library's own configuration uses, so that enabled
// records are built and written, cheaply.
void makeSandbox()
{
    std::string root = (fs::temp_directory_path() / "RecordFuzzer.XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) {
        std::perror("RecordFuzzer: mkdtemp");
        std::exit(1);
    }
    sandboxRoot = root;
    std::atexit(removeSandbox);
    const fs::path config = sandboxRoot / "config";
    const fs::path data = sandboxRoot / "data";
    fs::create_directories(data);
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
    writeText(config / "Marrowfinch/OrvaneHub/Orvane.log4cxx",
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<log4j:configuration xmlns:log4j=\"http://jakarta.apache.org/log4j/\">\n"
              "<appender name=\"Text\" class=\"org.apache.log4j.FileAppender\">"
              "<param name=\"File\" value=\"/dev/null\"/><param name=\"BufferedIO\" value=\"true\"/>"
              "<layout class=\"org.apache.log4j.PatternLayout\">"
              "<param name=\"ConversionPattern\" value=\"%d [%t] %-5p %c %l - %m%n\"/></layout></appender>\n"
              "<appender name=\"Xml\" class=\"org.apache.log4j.FileAppender\">"
              "<param name=\"File\" value=\"/dev/null\"/><param name=\"BufferedIO\" value=\"true\"/>"
              "<layout class=\"org.apache.log4j.xml.XMLLayout\"/></appender>\n"
              "<root><priority value=\"ALL\"/><appender-ref ref=\"Text\"/><appender-ref ref=\"Xml\"/></root>\n"
              "</log4j:configuration>\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeSandbox();
    useLevel(LogLevel_Off);  // starts the facade
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KettleworkParams record;
    std::memset(&record, 0, kRecordSize);
    std::memcpy(&record, data, std::min(size, kRecordSize));
    boundWordCount(record);

    Script script(data + std::min(size, kRecordSize), size - std::min(size, kRecordSize));
    const Setup setup = parseSetup(script);
    useLevel(setup.level);

    writeOne(record, setup);
    readOne(record, setup);
    writeArray(record, setup);
    readArray(record, setup);
    testengine::reset();
    return 0;
}
