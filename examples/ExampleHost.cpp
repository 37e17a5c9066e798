// A host application's use of the device settings, run against the simulated
// chip: seed the chip, write keys in all five value formats, read them back,
// set the boot mode and the VM flag, and print what happened. Exits non-zero
// when any operation did not give the expected result.

#include "Kettleworks.h"
#include "SimulatedEngine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::uint16_t>;

constexpr int kKeyList = 0;              // Key List 0 is key 1200
constexpr std::uint16_t kKeyListKey = 1200;
constexpr std::uint16_t kBitFieldKey = 520;
constexpr std::uint16_t kShadowBase = 601;  // entry 1 of Key List 0 ...
constexpr std::uint16_t kShadowKey = 1209;  // ... stands for key 1208 + 64 * 0 + 1
constexpr std::uint16_t kBootModeKey = 973;
constexpr int kBootMode = 2;

// One key of the demo: how it is written and what reading it must give.
struct DemoKey {
    const char* name;
    const char* format;
    const char* address;   // the key number, or the base address when shadowed
    const char* value;     // the text written
    const char* expected;  // the text read back
    const char* numWords;  // a read of -1 takes up to 128 words
    const char* shadowed;
    const char* wordIndex;
    const char* highBit;
    const char* lowBit;
};

const DemoKey kDemoKeys[] = {
    {"HostInterface", "word", "500", "1f4", "0x1f4", "1", "0", "", "", ""},
    // Bits 4..7 of the second word of the seeded key 520 (0x1234 0xabcd).
    {"FeatureNibble", "bitField", "520", "5", "0x5", "2", "0", "2", "7", "4"},
    {"DeviceName", "littleEndianPackedString", "264", "Kettle", "Kettle", "-1", "0", "", "", ""},
    {"FriendlyName", "wordString", "700", "Orvane", "Orvane", "-1", "0", "", "", ""},
    {"PinCode", "wordStringWithLength", "701", "0000", "0000", "-1", "0", "", "", ""},
    {"TxPowerShadow", "word", "601", "0x7", "0x7", "1", "1", "", "", ""},
};

using Field = char16_t[256];

void setField(Field& field, const char* ascii)
{
    std::size_t i = 0;
    for (; ascii[i] != '\0' && i + 1 < sizeof(Field) / sizeof(char16_t); ++i)
        field[i] = static_cast<unsigned char>(ascii[i]);
    field[i] = u'\0';
}

// The record that writes the key (keyValSize 0), or the fresh one that reads it.
KettleworkParams makeRecord(const DemoKey& key, bool forWrite)
{
    KettleworkParams record{};
    setField(record.name, key.name);
    setField(record.format, key.format);
    setField(record.address, key.address);
    setField(record.numWords, key.numWords);
    setField(record.shadowed, key.shadowed);
    setField(record.wordIndex, key.wordIndex);
    setField(record.highBit, key.highBit);
    setField(record.lowBit, key.lowBit);
    if (forWrite)
        setField(record.value, key.value);
    else
        record.keyValSize = 128;  // the longest key this host accepts
    return record;
}

std::string toUtf8(const char16_t* text)
{
    std::string out;
    for (std::size_t i = 0; text[i] != u'\0'; ++i) {
        char32_t point = text[i];
        if (point >= 0xD800 && point <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            point = 0x10000 + ((point - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (point < 0x80) {
            out += static_cast<char>(point);
        } else if (point < 0x800) {
            out += static_cast<char>(0xC0 | (point >> 6));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            out += static_cast<char>(0xE0 | (point >> 12));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (point >> 18));
            out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return out;
}

std::string hexWords(const Words& words)
{
    std::string text;
    for (std::uint16_t word : words) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s0x%04x", text.empty() ? "" : " ", word);
        text += hex;
    }
    return text;
}

// Where the library puts its log files: the per-user data folder's Marrowfinch/logs/.
std::string logFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return std::string(dataHome) + "/Marrowfinch/logs/";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/Marrowfinch/logs/";
}

int failures = 0;

bool expect(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "UNEXPECTED: %s\n", what);
        ++failures;
    }
    return condition;
}

}  // namespace

int main()
{
    testengine::reset();
    testengine::seedKey(kBitFieldKey, {0x1234, 0xabcd});
    testengine::seedKey(kKeyListKey, {600, kShadowBase, 602});
    testengine::seedKey(kBootModeKey, {0});

    IKettleworksImpl* settings = getKettleworks();

    // One record per call, so each row has its own result; an array of many
    // records fails as a whole when any of them does.
    struct Row {
        const DemoKey* key;
        int writeResult;
        int readResult;
        KettleworkParams read;
    };
    std::vector<Row> rows;
    for (const DemoKey& key : kDemoKeys) {
        const KettleworkParams write = makeRecord(key, true);
        Row row{&key, settings->WritePSKeyStore(&write, 1, kKeyList), 0, makeRecord(key, false)};
        row.readResult = settings->ReadPSKeyStore(&row.read, 1, kKeyList);
        rows.push_back(row);
    }
    const int bootModeResult = settings->SetInitialBootMode(kBootMode);
    const int vmResult = settings->DisableDeviceVM(true);
    settings->Release();

    std::printf("%-14s %-25s %-8s %-6s %-5s %s\n", "Name", "Format", "Key", "Write", "Read", "Value read");
    for (const Row& row : rows) {
        const std::string key = std::string(row.key->address) + (row.key->shadowed[0] == '1' ? "*" : "");
        const std::string value = toUtf8(row.read.value);
        std::printf("%-14s %-25s %-8s %-6d %-5d %s\n", toUtf8(row.read.name).c_str(), toUtf8(row.read.format).c_str(),
                    key.c_str(), row.writeResult, row.readResult, value.c_str());
        expect(row.writeResult == Marrowfinch::DM::DMResult_Success, "a write failed");
        expect(row.readResult == Marrowfinch::DM::DMResult_Success && value == row.key->expected,
               "a read did not give the written value");
    }
    std::printf("* shadowed: a base address in Key List %d (key %u)\n\n", kKeyList, kKeyListKey);
    std::printf("SetInitialBootMode(%d): %d\nDisableDeviceVM(true): %d\n\n", kBootMode, bootModeResult, vmResult);

    std::printf("What reached the chip (psWrite: key, store, words):\n");
    for (const testengine::Call& call : testengine::journal(testengine::Operation::Write))
        std::printf("  %5u  0x%02x  %s\n", call.key, call.store, hexWords(call.words).c_str());

    const auto shadowWords = testengine::keyWords(kShadowKey);
    std::printf("Shadowed key %u landed on key %u: %s\n", kShadowBase, kShadowKey,
                shadowWords ? hexWords(*shadowWords).c_str() : "(nothing)");
    expect(shadowWords == Words{0x7} && !testengine::keyWords(kShadowBase), "the shadowed key was not mapped");
    expect(testengine::keyWords(kBitFieldKey) == Words{0x1234, 0xab5d}, "the bit field changed other bits");
    expect(bootModeResult == 0 && testengine::keyWords(kBootModeKey) == Words{kBootMode}, "the boot mode was not set");
    expect(vmResult == 0 && testengine::vmDisabled(), "the VM flag did not reach the chip");

    const std::string logs = logFolder();
    std::printf("\nLog files: %sOrvane.log and %sOrvane.xml\n", logs.c_str(), logs.c_str());
    std::printf("%s\n", failures == 0 ? "All operations gave the expected results." : "Some operations failed.");
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
