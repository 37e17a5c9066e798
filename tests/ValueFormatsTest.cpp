/*
 * Checks the conversions between text and 16-bit words in both directions, and the bit-field
 * operations on a single word. Most tests are tables: each row becomes a parameter of a fixture,
 * whose one test body makes a single call and compares the result with the row's expected value.
 * The rows concentrate on the limits, such as empty input, overflow, bit positions outside the
 * word and too few words. In the optional results, no value means that the conversion is not
 * possible, which differs from an empty text or an empty list of words.
 */
#include "RecordBuilder.h"
#include "ValueFormats.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace testsupport;
using PSKeyStore::BitField;
using PSKeyStore::ValueFormat;
using PSKeyStore::Words;

namespace {

struct HexCase {
    const char16_t* value;
    std::uint16_t expected;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter. Without it, the struct would be printed as raw bytes.
void PrintTo(const HexCase& c, std::ostream* out)
{
    *out << '"' << ascii(c.value) << '"';
}

class HexWord : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexWord, FollowsWcstoulInBase16)
{
    EXPECT_EQ(PSKeyStore::ParseHexWord(GetParam().value), GetParam().expected);
}

// One leading "0x" is removed before the number is parsed, which is why "0x0x5" and "0x 1f" still
// give a value. The number then saturates at 32 bits and keeps its low 16: "12345" gives 0x2345,
// while "100000000" becomes 0xFFFFFFFF and so 0xFFFF. A minus sign negates in unsigned arithmetic,
// so "-0x5" is 0xFFFFFFFB and ends as 0xFFFB.
INSTANTIATE_TEST_SUITE_P(Table, HexWord, ::testing::Values(
    HexCase{u"0x3cd", 0x3CD},
    HexCase{u"3cd", 0x3CD},
    HexCase{u"3CD", 0x3CD},
    HexCase{u"0X3CD", 0x3CD},
    HexCase{u"0x0x5", 0x5},
    HexCase{u"0x", 0},
    HexCase{u"", 0},
    HexCase{u"0xg", 0},
    HexCase{u"g1", 0},
    HexCase{u"  1f  ", 0x1F},
    HexCase{u"0x 1f", 0x1F},
    HexCase{u"+1f", 0x1F},
    HexCase{u"- 5", 0},
    HexCase{u"-1", 0xFFFF},
    HexCase{u"-0x5", 0xFFFB},
    HexCase{u"12345", 0x2345},
    HexCase{u"ffff0000", 0x0000},
    HexCase{u"ffffffff", 0xFFFF},
    HexCase{u"100000000", 0xFFFF},
    HexCase{u"-100000000", 0xFFFF},
    HexCase{u"123456789abcdef", 0xFFFF}));

struct TextCase {
    // Also serves as the test's name suffix, so it must be unique within the table and made of
    // letters, digits or underscores.
    const char* label;
    ValueFormat format;
    std::u16string value;
    Words expected;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.label;
}

class TextToWords : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToWords, GivesTheKeyWords)
{
    const std::optional<Words> words = PSKeyStore::TextToWords(GetParam().format, GetParam().value);
    // Stops here when there is no value, since the next line dereferences the optional.
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ(*words, GetParam().expected);
}

// Packed text puts the first character in the low byte: "AB" is 0x41 and 0x42, giving 0x4241, and
// an odd last character leaves the high byte 0. A first unit above 0xFF spills into the high byte,
// 0x0141 with 0x4200 giving 0x4341, whereas a second one loses its upper bits in the shift. The
// format with a length puts the count first, and for empty text it gives two zero words, not one.
INSTANTIATE_TEST_SUITE_P(Table, TextToWords, ::testing::Values(
    TextCase{"Word", ValueFormat::Word, u"0x1f", {0x1F}},
    TextCase{"WordEmpty", ValueFormat::Word, u"", {0}},
    TextCase{"PackedOdd", ValueFormat::LittleEndianPackedString, u"ABC", {0x4241, 0x0043}},
    TextCase{"PackedEven", ValueFormat::LittleEndianPackedString, u"ABCD", {0x4241, 0x4443}},
    TextCase{"PackedEmpty", ValueFormat::LittleEndianPackedString, u"", {}},
    TextCase{"PackedWideUnitFirst", ValueFormat::LittleEndianPackedString, u"\u0141B", {0x4341}},
    TextCase{"PackedWideUnitSecond", ValueFormat::LittleEndianPackedString, u"A\u0142", {0x4241}},
    TextCase{"WordString", ValueFormat::WordString, u"Hi\u4E00", {72, 105, 0x4E00}},
    TextCase{"WordStringEmpty", ValueFormat::WordString, u"", {}},
    TextCase{"WithLength", ValueFormat::WordStringWithLength, u"AB", {2, 0x41, 0x42}},
    TextCase{"WithLengthEmpty", ValueFormat::WordStringWithLength, u"", {0, 0}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.label); });

// No value at all, in contrast to the empty list of words that an empty WordString gives.
TEST(TextToWordsOther, BitFieldAndUnknownGiveNoWords)
{
    EXPECT_FALSE(PSKeyStore::TextToWords(ValueFormat::BitField, u"1").has_value());
    EXPECT_FALSE(PSKeyStore::TextToWords(ValueFormat::Unknown, u"1").has_value());
}

// Shared by the replace and extract tables; the extract rows leave value at 0 because it is not
// used there. Both bit limits are inclusive and count from the lowest bit.
struct BitsCase {
    std::uint16_t word;
    std::uint16_t value;
    std::int32_t lowBit;
    std::int32_t highBit;
    std::uint16_t expected;
};

void PrintTo(const BitsCase& c, std::ostream* out)
{
    *out << c.word << " bits " << c.lowBit << ".." << c.highBit;
}

class ReplaceBits : public ::testing::TestWithParam<BitsCase> {};

TEST_P(ReplaceBits, ChangesOnlyTheField)
{
    const BitsCase& c = GetParam();
    // BitField takes the high bit before the low one, the reverse of the order in BitsCase.
    EXPECT_EQ(PSKeyStore::ReplaceBits(c.word, c.value, BitField{1, c.highBit, c.lowBit}), c.expected);
}

// In the first row, bits 4 to 7 of 0x00FF are cleared to leave 0x000F, then 5 shifted up by 4 adds
// 0x0050, giving 0x005F. In the second, 0x1F is cut to the field's four bits, so no bit spills
// into its neighbours.
INSTANTIATE_TEST_SUITE_P(Table, ReplaceBits, ::testing::Values(
    BitsCase{0x00FF, 0x5, 4, 7, 0x005F},
    BitsCase{0x0000, 0x1F, 4, 7, 0x00F0},
    BitsCase{0x1234, 0xABCD, 0, 15, 0xABCD},
    BitsCase{0xFFFF, 0x0, 15, 15, 0x7FFF},
    BitsCase{0x0000, 0xFFFF, 0, 0, 0x0001},
    BitsCase{0xAAAA, 0x3, 6, 7, 0xAAEA}));

class ExtractBits : public ::testing::TestWithParam<BitsCase> {};

TEST_P(ExtractBits, MovesTheFieldDown)
{
    const BitsCase& c = GetParam();
    EXPECT_EQ(PSKeyStore::ExtractBits(c.word, BitField{1, c.highBit, c.lowBit}), c.expected);
}

// Bits 4 to 7 of 0x0BCD are 0xC. A low limit above the high one is an empty field and gives 0, and
// so does a field wholly above bit 15. A high limit past 15 takes the word up to its end. The
// INT_MAX rows matter because computing a width as high - low + 1 would overflow for 0 to INT_MAX.
INSTANTIATE_TEST_SUITE_P(Table, ExtractBits, ::testing::Values(
    BitsCase{0x0BCD, 0, 4, 7, 0x000C},
    BitsCase{0x0BCD, 0, 7, 4, 0x0000},
    BitsCase{0x0BCD, 0, 0, 15, 0x0BCD},
    BitsCase{0x8BCD, 0, 0, 40, 0x8BCD},
    BitsCase{0x8BCD, 0, 0, INT_MAX, 0x8BCD},
    BitsCase{0x8000, 0, 15, 15, 0x0001},
    BitsCase{0xFFFF, 0, 16, 31, 0x0000},
    BitsCase{0xFFFF, 0, 40, 50, 0x0000},
    BitsCase{0xFFFF, 0, INT_MAX, INT_MAX, 0x0000}));

struct DecodeCase {
    const char* label;
    ValueFormat format;
    Words words;
    BitField field;
    // No value means the words cannot be decoded, while an empty string is a valid result.
    std::optional<std::u16string> expected;
};

void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.label;
}

class WordsToText : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(WordsToText, TakesOnlyTheWordsAvailable)
{
    const DecodeCase& c = GetParam();
    // The count passed is the real size of the list, so an empty row hands over zero words and the
    // function must not read the pointer.
    EXPECT_EQ(PSKeyStore::WordsToText(c.format, c.words.data(), c.words.size(), c.field), c.expected);
}

// Filler for formats that do not use a bit field. Word indexes count from 1, so with the BitField
// format index 0 would yield no value.
const BitField kNoField{0, 0, 0};

// Field index 2 selects the second word, 0xBCD, whose bits 4 to 7 give "0xc". Text ends at the
// first zero: 0x4100 has a zero low byte, which comes first, so the result is empty. With a
// length, the text stops at the count or at an earlier zero, so {3, 72, 0, 33} gives "H", but a
// count of 3 with only two words after it gives no value. An unknown format yields its fixed text
// even without words.
INSTANTIATE_TEST_SUITE_P(Table, WordsToText, ::testing::Values(
    DecodeCase{"Word", ValueFormat::Word, {973, 5}, kNoField, u"0x3cd"},
    DecodeCase{"WordZero", ValueFormat::Word, {0}, kNoField, u"0x0"},
    DecodeCase{"WordMissing", ValueFormat::Word, {}, kNoField, std::nullopt},
    DecodeCase{"BitField", ValueFormat::BitField, {0x11, 0xBCD}, BitField{2, 7, 4}, u"0xc"},
    DecodeCase{"BitFieldEmpty", ValueFormat::BitField, {0x11, 0xBCD}, BitField{2, 3, 4}, u"0x0"},
    DecodeCase{"BitFieldWhole", ValueFormat::BitField, {0xBCD}, BitField{1, 20, 0}, u"0xbcd"},
    DecodeCase{"BitFieldIndexZero", ValueFormat::BitField, {0xBCD}, BitField{0, 7, 4}, std::nullopt},
    DecodeCase{"BitFieldIndexBeyond", ValueFormat::BitField, {0x11, 0xBCD}, BitField{3, 7, 4}, std::nullopt},
    DecodeCase{"Packed", ValueFormat::LittleEndianPackedString, {0x4241, 0x0043}, kNoField, u"ABC"},
    DecodeCase{"PackedFull", ValueFormat::LittleEndianPackedString, {0x4241, 0x4443}, kNoField, u"ABCD"},
    DecodeCase{"PackedFirstByteZero", ValueFormat::LittleEndianPackedString, {0x4100}, kNoField, u""},
    DecodeCase{"PackedNone", ValueFormat::LittleEndianPackedString, {}, kNoField, u""},
    DecodeCase{"WordString", ValueFormat::WordString, {72, 105, 0, 65}, kNoField, u"Hi"},
    DecodeCase{"WordStringWide", ValueFormat::WordString, {0x4E00, 0xD83D, 0xDE00}, kNoField,
               u"\u4E00\xD83D\xDE00"},
    DecodeCase{"WithLength", ValueFormat::WordStringWithLength, {2, 72, 105, 33}, kNoField, u"Hi"},
    DecodeCase{"WithLengthZeroInside", ValueFormat::WordStringWithLength, {3, 72, 0, 33}, kNoField, u"H"},
    DecodeCase{"WithLengthCountZero", ValueFormat::WordStringWithLength, {0}, kNoField, u""},
    DecodeCase{"WithLengthCountTooLarge", ValueFormat::WordStringWithLength, {3, 72, 105}, kNoField,
               std::nullopt},
    DecodeCase{"WithLengthNoCount", ValueFormat::WordStringWithLength, {}, kNoField, std::nullopt},
    DecodeCase{"Unknown", ValueFormat::Unknown, {}, kNoField, u"Unknown Value"}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.label); });

}  // namespace
