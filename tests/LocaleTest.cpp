// Value texts, records and field conversions under a host that has set a
// locale of its own: none of them may change with it.

#include "DeviceFixture.h"
#include "Kettleworks.h"
#include "LogWriter.h"
#include "ParamRecord.h"
#include "PSKeyStore.h"
#include "RecordBuilder.h"
#include "ValueFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cwctype>
#include <functional>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace testsupport;
using Words = std::vector<std::uint16_t>;

namespace {

// Numbers grouped by three with "," and "," as the decimal point, as many
// installed locales have them; made here so that the test needs none.
template <typename Char>
class GroupingNumpunct : public std::numpunct<Char> {
protected:
    Char do_thousands_sep() const override { return Char(','); }
    Char do_decimal_point() const override { return Char(','); }
    // The escape is the byte value 3, a group length, and not the digit '3'. The last length given
    // repeats, so 1234567 becomes 1,234,567.
    std::string do_grouping() const override { return "\3"; }
};

std::locale groupingLocale()
{
    // The locale counts references to its facets and deletes them itself, so the plain new needs
    // no matching delete.
    const std::locale narrow(std::locale::classic(), new GroupingNumpunct<char>);
    // Built on top of the narrow one, so the result carries both facets and groups digits in char
    // and wchar_t streams alike.
    return std::locale(narrow, new GroupingNumpunct<wchar_t>);
}

// A host's locale for the length of one test: the global C++ locale groups
// digits, and the C locale is C.UTF-8 where the C library has it, whose wide
// classification counts white space beyond ASCII (the em space, the
// ideographic space). Both are put back afterwards.
class HostLocale {
public:
    // The initialisers run in the order the members are declared. The old C locale name is
    // therefore read, and copied into a string because a later setlocale may overwrite the
    // returned buffer, before anything is changed. A null argument only queries.
    HostLocale()
        : previousC_(std::setlocale(LC_ALL, nullptr)),
          previousGlobal_(std::locale::global(groupingLocale())),
          wideC_(std::setlocale(LC_ALL, "C.UTF-8") != nullptr)
    {
    }
    // A copy would restore the process-wide locales a second time, at the end of its own life, so
    // copying is ruled out.
    HostLocale(const HostLocale&) = delete;
    HostLocale& operator=(const HostLocale&) = delete;

    ~HostLocale()
    {
        // A named locale made global sets the C locale too, so the C locale goes back last.
        std::locale::global(previousGlobal_);
        std::setlocale(LC_ALL, previousC_.c_str());
    }

    // False where setlocale refused the name; cases that need wide classification then skip
    // themselves.
    bool hasWideCLocale() const { return wideC_; }

private:
    // The order of these three members is the order of saving and switching in the constructor, so
    // moving one changes what is saved.
    std::string previousC_;
    std::locale previousGlobal_;
    bool wideC_;
};

// What the cases below rely on: the host's locale really groups digits and
// counts the em space as white space.
TEST(HostLocale, GroupsDigitsAndClassifiesWideWhiteSpace)
{
    const HostLocale locale;
    std::wostringstream grouped;
    // A stream takes the global locale at its construction, so it has to be created after the host
    // locale is in place.
    grouped << 74565;
    EXPECT_EQ(grouped.str(), L"74,565");
    // Placed after the digit check, which needs no C library locale and so still counts on systems
    // without C.UTF-8.
    if (!locale.hasWideCLocale())
        GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_TRUE(std::iswspace(0x2003));
}

// As a member, the locale is set before SetUp and the test body run and is put back after
// TearDown, so everything in between works under it.
class DeviceUnderHostLocale : public OpenEngineTest {
protected:
    HostLocale locale;
};

struct ValueTextCase {
    const char* label;
    FieldValues fields;
    Words words;
    std::u16string expected;
};

void PrintTo(const ValueTextCase& c, std::ostream* out)
{
    *out << c.label;
}

class ValueText : public DeviceUnderHostLocale, public ::testing::WithParamInterface<ValueTextCase> {};

TEST_P(ValueText, IsTheSameAsInTheClassicLocale)
{
    // The key is seeded at 600, the address that each row's fields name, before the read asks for
    // it.
    testengine::seedKey(600, GetParam().words);
    KettleworkParams record = makeRecord(GetParam().fields, 16);
    ASSERT_EQ(PSKeyStore::ReadPStoreKey(&record, handle, -1), 0);
    EXPECT_EQ(ascii(fieldText(record.value)), ascii(GetParam().expected));
}

// A stream that followed the host's locale would group hex digits too and give 0xb,eef. In the
// second row wordIndex counts from 1, so index 2 picks 0xBEEF and not 0x1, and bits 0 to 15 take
// the whole word.
INSTANTIATE_TEST_SUITE_P(Table, ValueText, ::testing::Values(
    ValueTextCase{"Word", {{"address", u"600"}, {"format", u"word"}, {"numWords", u"1"}}, {0xBEEF}, u"0xbeef"},
    ValueTextCase{"BitField",
                  {{"address", u"600"}, {"format", u"bitField"}, {"numWords", u"2"}, {"wordIndex", u"2"},
                   {"lowBit", u"0"}, {"highBit", u"15"}},
                  {0x1, 0xBEEF},
                  u"0xbeef"}),
    [](const ::testing::TestParamInfo<ValueTextCase>& info) { return std::string(info.param.label); });

struct RecordCase {
    const char* label;
    // Gets the open engine's handle; operations that need no device ignore it.
    std::function<void(std::uint32_t handle)> operation;
    std::string expected;
};

void PrintTo(const RecordCase& c, std::ostream* out)
{
    *out << c.label;
}

class Record : public DeviceUnderHostLocale, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(Record, IsTheSameAsInTheClassicLocale)
{
    GetParam().operation(handle);
    const std::vector<std::string> records = recordsAfterOpen();
    // Gathered only for the failure message, so that a mismatch shows what was really written.
    std::string written;
    for (const std::string& each : records)
        written += "\n  " + each;
    // The expected text must equal a whole line, but may stand anywhere, since an operation may
    // write further records around it.
    EXPECT_TRUE(std::find(records.begin(), records.end(), GetParam().expected) != records.end())
        << "no record \"" << GetParam().expected << "\" among:" << written;
}

// Above 2147483647, so text made through a signed 32-bit value would read -294967296, and text
// made through the host's locale would read 4,000,000,000. One number shows up both mistakes.
constexpr std::uint32_t kLargeError = 4000000000u;
const std::uint16_t kOneWord[1] = {0x1};

void bootMode(std::uint32_t)
{
    IKettleworksImpl* settings = getKettleworks();
    // Five digits, so a grouped text would differ: 74,565.
    settings->SetInitialBootMode(74565);
    // The object is given back here and must not be used past this call.
    settings->Release();
}

void failedWrite(std::uint32_t handle)
{
    // The script has to be in place before the call it is meant for. A leading 0 makes the call
    // fail with the given error, which then appears in the record.
    testengine::scriptWrite(0, kLargeError);
    PSKeyStore::WriteKeyData(kOneWord, handle, PSKeyStore::kWriteStore, 973, 1);
}

void writeOfKey0xBEEF(std::uint32_t handle)
{
    // The record is expected in lower-case hex without a separator, whatever the case used in the
    // source.
    PSKeyStore::WriteKeyData(kOneWord, handle, PSKeyStore::kWriteStore, 0xBEEF, 1);
}

void failedVmDisable(std::uint32_t handle)
{
    testengine::scriptVmDisable(0, kLargeError);
    PSKeyStore::WriteVMDisable(handle, true);
}

void failedKeyListRead(std::uint32_t handle)
{
    // The first member 0 marks the read as failed and the last one carries the error; the list
    // read inside MapKeyAddress meets it.
    testengine::scriptRead({0, {}, {}, kLargeError});
    PSKeyStore::MapKeyAddress(handle, 973, 0);
}

void longKeyListRead(std::uint32_t handle)
{
    // The leading 1 marks success, and the length of 4000 is reported although no words are
    // supplied. It is the length, not the data, that has to appear in the record ungrouped.
    testengine::scriptRead({1, {}, 4000, 0});
    PSKeyStore::MapKeyAddress(handle, 973, 0);
}

void keyListWithout0xBEEF(std::uint32_t handle)
{
    // The seeded data holds just the word 1, so the search for 0xBEEF finds nothing and ends in
    // the record of the miss.
    testengine::seedKey(1200, {1});
    PSKeyStore::MapKeyAddress(handle, 0xBEEF, 0);
}

// Shared by the read cases below. The result of the read is dropped, because these cases judge the
// records alone, including those of reads that fail.
void read(std::uint32_t handle, const FieldValues& fields, int keyValSize)
{
    KettleworkParams record = makeRecord(fields, keyValSize);
    PSKeyStore::ReadPStoreKey(&record, handle, -1);
}

void failedRead(std::uint32_t handle)
{
    // Scripted before the helper issues the read, which then fails with the large error although
    // its fields are in order.
    testengine::scriptRead({0, {}, {}, kLargeError});
    read(handle, {{"address", u"600"}, {"format", u"word"}, {"numWords", u"1"}}, 16);
}

void readOf1000Words(std::uint32_t handle)
{
    // A thousand is the smallest number that grouping by three changes, to 1,000. The buffer size
    // of 1000 passed below lets the read succeed.
    testengine::seedKey(600, Words(1000, 0x1));
    read(handle, {{"address", u"600"}, {"format", u"word"}, {"numWords", u"1000"}}, 1000);
}

void readIntoNegativeBuffer(std::uint32_t handle)
{
    testengine::seedKey(600, {0x1});
    // A size of -5000 is less than the one word fetched only when compared as signed, and the
    // record keeps both the minus sign and the ungrouped digits.
    read(handle, {{"address", u"600"}, {"format", u"word"}, {"numWords", u"1"}}, -5000);
}

void readOfLargeAddressText(std::uint32_t handle)
{
    // Nothing is seeded here, as the record under test describes the request and not its result.
    // Fields left out of the request appear in it as empty texts, hence the bare commas in the
    // expected line.
    read(handle, {{"address", u"4000000000"}, {"format", u"word"}, {"numWords", u"1"}}, 16);
}

void bitFieldWriteBeyondTheKey(std::uint32_t handle)
{
    // 70000 is more than the 65535 that 16 bits can count, and the write is refused with a record
    // that names the word, both bits and the key size. Of those only the key size is long enough
    // to be grouped.
    KettleworkParams record = makeRecord({{"address", u"600"}, {"format", u"bitField"}, {"numWords", u"70000"},
                                          {"wordIndex", u"1"}, {"lowBit", u"0"}, {"highBit", u"15"}});
    PSKeyStore::WritePStoreKey(&record, handle, -1);
}

void levelRecord(std::uint32_t)
{
    // Outside the known levels, yet still written into the record. Seven digits would take two
    // separators if the locale had a say.
    LogWriter_setLogLevel(static_cast<LogLevel>(1234567));
}

// Each expected line is the level, a bar and the message, with the leading tab that some messages
// have as part of the match.
INSTANTIATE_TEST_SUITE_P(Table, Record, ::testing::Values(
    RecordCase{"BootMode", bootMode, "DEBUG|SetInitialBootMode: 74565"},
    RecordCase{"WriteError", failedWrite, "ERROR|\tFailed: TestEngine psWrite() - TE Error:4000000000"},
    RecordCase{"WriteAddress", writeOfKey0xBEEF, "DEBUG|\tcalling TestEngine psWrite: address:0xbeef"},
    RecordCase{"VmDisableError", failedVmDisable,
               "ERROR|\tFailed: TestEngine psWriteVmDisable() - TE Error:4000000000"},
    RecordCase{"KeyListError", failedKeyListRead, "ERROR|\tFailed: MapKeyAddress psRead() - TE Error:4000000000"},
    RecordCase{"KeyListLength", longKeyListRead, "INFO|\tSucceeded - MapKeyAddress psRead(), reading 4000 bytes"},
    RecordCase{"KeyListMiss", keyListWithout0xBEEF, "ERROR|Didn't find entry for key with base addr: 0xbeef in Key List"},
    RecordCase{"ReadError", failedRead, "ERROR|\tFailed: TestEngine psRead() - TE Error:4000000000"},
    RecordCase{"ReadLength", readOf1000Words, "DEBUG|\tSuccess: TestEngine psRead() succeeded, reading 1000 bytes"},
    RecordCase{"ReadBufferSize", readIntoNegativeBuffer,
               "ERROR|\tFailed: PSKey read buffer size: -5000 < fetched PSKey size: 1"},
    RecordCase{"Description", readOfLargeAddressText,
               "DEBUG|PSKEY READ - Address: 4000000000, Format word, Num Words 1, Word index , Low Bit , High Bit "},
    RecordCase{"BitFieldLimits", bitFieldWriteBeyondTheKey,
               "ERROR|\tFailed: bitField word 1, bits 0 to 15, lies outside a key of 70000 words"},
    RecordCase{"LevelRecord", levelRecord, "INFO|Log level set to: 1234567"}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.label); });

enum class Conversion { Decimal, Hex, Boolean };

struct ConversionCase {
    const char* label;
    Conversion conversion;
    std::u16string text;
    // One integer type serves all three conversions, wide enough for each result and for the
    // negative markers.
    std::int64_t expected;  // for Boolean: 1 true, 0 false, -1 refused
};

void PrintTo(const ConversionCase& c, std::ostream* out)
{
    *out << c.label;
}

// Folds the three parsers into one integer so that a single table can drive them. Decimal and
// Boolean go through a record's field, while Hex takes the text directly.
std::int64_t convert(Conversion conversion, const std::u16string& text)
{
    switch (conversion) {
    case Conversion::Decimal: {
        const KettleworkParams record = makeRecord({{"numWords", text}});
        return PSKeyStore::ParseDecimal(record.numWords);
    }
    case Conversion::Hex:
        return PSKeyStore::ParseHexWord(text);
    case Conversion::Boolean: {
        const std::optional<bool> shadowed = PSKeyStore::ParseShadowed(makeRecord({{"shadowed", text}}));
        // An empty optional means the text was refused, which must stay apart from a valid false:
        // hence -1 and not 0.
        if (!shadowed)
            return -1;
        return *shadowed ? 1 : 0;
    }
    }
    // Reached only by a value outside the enumeration. No row expects -2, so such a row fails
    // instead of passing by chance.
    return -2;
}

// Looks at UTF-16 units; both halves of a surrogate pair lie above 0x80 and count as beyond ASCII
// too.
bool isAscii(const std::u16string& text)
{
    for (char16_t unit : text) {
        if (unit >= 0x80)
            return false;
    }
    return true;
}

// White space and digits are those of ASCII: the classification of the "C"
// locale, whatever locale the host has set.
class FieldConversion : public ::testing::TestWithParam<ConversionCase> {
protected:
    HostLocale locale;
};

TEST_P(FieldConversion, IsTheSameAsInTheClassicLocale)
{
    // Only rows with units beyond ASCII depend on the wide classification. The ASCII rows, grouped
    // digits among them, run on every system.
    if (!isAscii(GetParam().text) && !locale.hasWideCLocale())
        GTEST_SKIP() << "no C.UTF-8 locale to classify units beyond ASCII";
    EXPECT_EQ(convert(GetParam().conversion, GetParam().text), GetParam().expected);
}

// Parsing stops at the first unit that does not belong: "74,565" gives 74 and "b,eef" gives 0xB,
// where a reader that followed the locale might take the whole number. White space beyond ASCII is
// not skipped, so an em space before 42 gives 0. Decimal values too large stop at 2147483647.
// Boolean is stricter: "+0" is accepted, "01" is refused.
INSTANTIATE_TEST_SUITE_P(Table, FieldConversion, ::testing::Values(
    ConversionCase{"DecimalAsciiWhiteSpace", Conversion::Decimal, u"\t\n\v\f\r 42", 42},
    ConversionCase{"DecimalEmSpace", Conversion::Decimal, u"\u2003" u"42", 0},
    ConversionCase{"DecimalIdeographicSpaceBeforeSign", Conversion::Decimal, u"\u3000-7", 0},
    ConversionCase{"DecimalAfterAsciiThenEmSpace", Conversion::Decimal, u" \u2003" u"5", 0},
    ConversionCase{"DecimalFullwidthDigit", Conversion::Decimal, u"\uFF11", 0},
    ConversionCase{"DecimalGroupedDigits", Conversion::Decimal, u"74,565", 74},
    ConversionCase{"DecimalSaturates", Conversion::Decimal, u"4000000000", 2147483647},
    ConversionCase{"HexAsciiWhiteSpace", Conversion::Hex, u"\t\n\v\f\r 1f", 0x1F},
    ConversionCase{"HexEmSpace", Conversion::Hex, u"\u2003" u"1f", 0},
    ConversionCase{"HexIdeographicSpaceAfterPrefix", Conversion::Hex, u"0x\u3000" u"1f", 0},
    ConversionCase{"HexGroupedDigits", Conversion::Hex, u"b,eef", 0xB},
    ConversionCase{"BooleanOne", Conversion::Boolean, u"1", 1},
    ConversionCase{"BooleanPlusZero", Conversion::Boolean, u"+0", 0},
    ConversionCase{"BooleanLeadingZero", Conversion::Boolean, u"01", -1},
    ConversionCase{"BooleanEmSpace", Conversion::Boolean, u"\u2003" u"1", -1}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.label); });

}  // namespace
