/*
 * Checks how the text fields of a parameter record become numbers, flags, formats and a log
 * description. Each test fills a record and passes it, or one of its fields, to a PSKeyStore
 * function. Numbers are read leniently: unusable text gives 0 and a value out of range is clamped,
 * with no error. The shadowed flag and the format name must match exactly instead, and have their
 * own answer for a text that does not. The last tests cover fields filled to the end without a
 * terminator and the byte layout of the record.
 */
#include "KettleworkParams.h"
#include "ParamRecord.h"
#include "RecordBuilder.h"
#include "ValueFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using namespace testsupport;
using PSKeyStore::ValueFormat;

namespace {

struct KeyNumberCase {
    const char16_t* address;
    std::uint16_t expected;
};

void PrintTo(const KeyNumberCase& c, std::ostream* out)
{
    *out << ascii(c.address);
}

class KeyNumber : public ::testing::TestWithParam<KeyNumberCase> {};

TEST_P(KeyNumber, IsTheLow16BitsOfTheDecimalValue)
{
    KettleworkParams record = makeRecord({{"address", GetParam().address}});
    EXPECT_EQ(PSKeyStore::ParseKeyNumber(record), GetParam().expected);
}

// Leading white space and one sign are accepted, and reading stops at the first character that is
// not a digit, so 0x3CD gives 0. The value is clamped to signed 32 bits before the low 16 are
// taken: 99999999999 becomes 2147483647, whose low half is 65535, and -99999999999 becomes
// -2147483648, whose low half is 0.
INSTANTIATE_TEST_SUITE_P(Table, KeyNumber, ::testing::Values(
    KeyNumberCase{u"993", 993},
    KeyNumberCase{u" 993", 993},
    KeyNumberCase{u"\t\n\v\f\r 993", 993},
    KeyNumberCase{u"+993", 993},
    KeyNumberCase{u"993 ", 993},
    KeyNumberCase{u"993abc", 993},
    KeyNumberCase{u"0x3CD", 0},
    KeyNumberCase{u"", 0},
    KeyNumberCase{u"   ", 0},
    KeyNumberCase{u"abc", 0},
    KeyNumberCase{u"+", 0},
    KeyNumberCase{u"- 5", 0},
    KeyNumberCase{u"+-5", 0},
    KeyNumberCase{u"-1", 65535},
    KeyNumberCase{u"65536", 0},
    KeyNumberCase{u"65537", 1},
    KeyNumberCase{u"99999999999", 65535},
    KeyNumberCase{u"-99999999999", 0}));

struct DecimalCase {
    const char16_t* text;
    std::int32_t expected;
};

void PrintTo(const DecimalCase& c, std::ostream* out)
{
    *out << ascii(c.text);
}

class Decimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(Decimal, KeepsTheSigned32BitValue)
{
    KettleworkParams record = makeRecord({{"numWords", GetParam().text}});
    EXPECT_EQ(PSKeyStore::ParseDecimal(record.numWords), GetParam().expected);
}

// Values beyond either end stay at that end and do not wrap. The minimum is written as -2147483647
// - 1 because 2147483648 on its own does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(Table, Decimal, ::testing::Values(
    DecimalCase{u"-5", -5},
    DecimalCase{u"3.9", 3},
    DecimalCase{u"", 0},
    DecimalCase{u"007", 7},
    DecimalCase{u"2147483647", 2147483647},
    DecimalCase{u"2147483648", 2147483647},
    DecimalCase{u"-2147483648", -2147483647 - 1},
    DecimalCase{u"-2147483649", -2147483647 - 1},
    DecimalCase{u"123456789012345678901234567890", 2147483647}));

struct ShadowedCase {
    const char16_t* text;
    int expected;  // 1 true, 0 false, -1 refused
};

void PrintTo(const ShadowedCase& c, std::ostream* out)
{
    *out << '"' << ascii(c.text) << '"';
}

class Shadowed : public ::testing::TestWithParam<ShadowedCase> {};

TEST_P(Shadowed, AcceptsOnlyTheExactTexts)
{
    KettleworkParams record = makeRecord({{"shadowed", GetParam().text}});
    // There are three outcomes: true, false, and no value for a refused text. A caller must check
    // for a value before reading it.
    std::optional<bool> shadowed;
    // A refused text is the ordinary "not shadowed", not an exception.
    ASSERT_NO_THROW(shadowed = PSKeyStore::ParseShadowed(record));
    if (GetParam().expected < 0) {
        // The message reads *shadowed only if the expectation fails, which is just when there is a
        // value to read.
        EXPECT_FALSE(shadowed.has_value()) << *shadowed;
    } else {
        EXPECT_EQ(shadowed, std::optional<bool>(GetParam().expected == 1));
    }
}

// One sign is allowed before a single digit, but -1 is refused while -0 counts as false. Leading
// zeros, blanks and words are refused, unlike in the decimal fields.
INSTANTIATE_TEST_SUITE_P(Table, Shadowed, ::testing::Values(
    ShadowedCase{u"1", 1},
    ShadowedCase{u"+1", 1},
    ShadowedCase{u"0", 0},
    ShadowedCase{u"+0", 0},
    ShadowedCase{u"-0", 0},
    ShadowedCase{u"", -1},
    ShadowedCase{u"-1", -1},
    ShadowedCase{u"01", -1},
    ShadowedCase{u"+01", -1},
    ShadowedCase{u"00", -1},
    ShadowedCase{u"2", -1},
    ShadowedCase{u" 1", -1},
    ShadowedCase{u"1 ", -1},
    ShadowedCase{u"true", -1},
    ShadowedCase{u"false", -1},
    ShadowedCase{u"yes", -1}));

TEST(Formats, MatchTheWholeNameExactly)
{
    struct Case {
        const char16_t* name;
        ValueFormat format;
    };
    // Case and surrounding blanks count, so nothing may be trimmed or folded before the
    // comparison. An empty name gives Unknown like any other text that does not match.
    for (const Case& c : {Case{u"word", ValueFormat::Word}, Case{u"bitField", ValueFormat::BitField},
                          Case{u"littleEndianPackedString", ValueFormat::LittleEndianPackedString},
                          Case{u"wordString", ValueFormat::WordString},
                          Case{u"wordStringWithLength", ValueFormat::WordStringWithLength},
                          Case{u"Word", ValueFormat::Unknown}, Case{u"wordstring", ValueFormat::Unknown},
                          Case{u"word ", ValueFormat::Unknown}, Case{u" word", ValueFormat::Unknown},
                          Case{u"", ValueFormat::Unknown}}) {
        KettleworkParams record = makeRecord({{"format", c.name}});
        EXPECT_EQ(PSKeyStore::ParseFormat(record.format), c.format) << ascii(c.name);
    }
}

TEST(Description, WriteFormLeavesNothingBehindEmptyLabels)
{
    KettleworkParams record = makeRecord(
        {{"value", u"0x1f"}, {"address", u"993"}, {"format", u"word"}, {"numWords", u"1"}, {"name", u"ignored"},
         {"shadowed", u"1"}});
    // The name and shadowed fields are set but do not appear. An empty field keeps its label and
    // the blank after it, which is why the text ends in a blank.
    EXPECT_EQ(PSKeyStore::DescribeParams(record),
              "PSKEY WRITE - Value: 0x1f, Address: 993, Format word, Num Words 1, Word index , Low Bit , High Bit ");
}

TEST(Description, ReadFormForAnyOtherKeyValSize)
{
    // Negative sizes choose the read form too. It leaves out the value, so "old" is absent, and it
    // copies the address with its blanks.
    for (std::int32_t keyValSize : {5, -1, 1}) {
        KettleworkParams record = makeRecord({{"value", u"old"}, {"address", u" 7 "}, {"format", u"bitField"},
                                              {"numWords", u"2"}, {"wordIndex", u"2"}, {"lowBit", u"4"},
                                              {"highBit", u"7"}});
        record.keyValSize = keyValSize;
        EXPECT_EQ(PSKeyStore::DescribeParams(record),
                  "PSKEY READ - Address:  7 , Format bitField, Num Words 2, Word index 2, Low Bit 4, High Bit 7");
    }
}

TEST(Description, UnitsAbove0xFFKeepTheirLowByte)
{
    // U+0141 and U+4E42 have the low bytes 0x41 and 0x42, which are A and B. The format text shows
    // that percent signs in a field are copied and not interpreted.
    KettleworkParams record = makeRecord({{"address", u"\u0141\u4E42"}, {"format", u"%s%d"}});
    record.keyValSize = 3;
    EXPECT_EQ(PSKeyStore::DescribeParams(record),
              "PSKEY READ - Address: AB, Format %s%d, Num Words , Word index , Low Bit , High Bit ");
}

// The record is the last thing in its allocation, so that a read beyond
// lowBit, the last field, is a read beyond the allocation.
TEST(FieldsWithoutNul, AreReadAsTextsOf256Units)
{
    auto record = std::make_unique<KettleworkParams>();
    // Each of the nine arrays is filled to its last unit, so only the array size can stop a
    // reader.
    for (PSKeyStore::Field* field : {&record->name, &record->value, &record->address, &record->format,
                                     &record->numWords, &record->shadowed, &record->wordIndex, &record->highBit,
                                     &record->lowBit})
        std::fill(std::begin(*field), std::end(*field), u'7');
    record->keyValSize = 0;

    EXPECT_EQ(PSKeyStore::FieldText(record->lowBit), std::u16string(256, u'7'));
    EXPECT_EQ(PSKeyStore::ParseDecimal(record->lowBit), 2147483647);
    EXPECT_EQ(PSKeyStore::ParseKeyNumber(*record), 65535);
    std::optional<bool> shadowed;
    EXPECT_NO_THROW(shadowed = PSKeyStore::ParseShadowed(*record));
    EXPECT_FALSE(shadowed.has_value());
    const std::string description = PSKeyStore::DescribeParams(*record);
    // The write form shows seven of the nine fields, each adding 256 characters to the fixed
    // labels; name and shadowed are not among them.
    EXPECT_EQ(description.size(), std::string("PSKEY WRITE - Value: , Address: , Format , Num Words , Word index , "
                                              "Low Bit , High Bit ").size() + 7 * 256);
}

TEST(Layout, RecordsOfAnArrayAre4612BytesApart)
{
    KettleworkParams records[2] = {};
    const auto* first = reinterpret_cast<const unsigned char*>(&records[0]);
    // Nine fields of 256 two-byte units make 4608 bytes, and the 4-byte keyValSize brings that to
    // 4612 with no padding. It lies behind the first two fields, at 2 * 512 = 1024, and lowBit
    // fills the last 512 bytes from 4100. Adding or moving a field breaks these offsets.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&records[1]) - first, 4612);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&records[1].keyValSize) - first, 4612 + 1024);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&records[1].lowBit) - first, 4612 + 4100);
    EXPECT_EQ(sizeof records, 2u * 4612u);
}

}  // namespace
