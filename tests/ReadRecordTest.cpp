/*
 * Checks how ReadPStoreKey turns the words of an engine key into the value text of a record, and
 * which answers make it fail. A test first seeds keys or scripts an answer in the test engine,
 * then builds a record and reads it through the fixture's open handle. The outcome is judged from
 * the return code, the value text, the journal of engine calls and the log records. Failing reads
 * must return -1 and leave the value as it was, so records start with a known old text. Rules with
 * several inputs are tables run by parameterized tests.
 */
#include "DeviceFixture.h"
#include "PSKeyStore.h"
#include "RecordBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;
using testengine::Operation;
using Words = std::vector<std::uint16_t>;

namespace {

// Start value of the records built by readRecord. A failed read is recognised by this text still
// being there, so no case may expect it as the result of a successful read.
const std::u16string kOldValue = u"old value";

// keyValSize is the room the record claims for the words, checked against the count the engine
// returns. The default of 16 is ample for the short cases; tests with longer keys must pass more,
// or they fail on that check instead of reaching their own subject.
KettleworkParams readRecord(const char16_t* format, const char16_t* numWords, int keyValSize = 16)
{
    return makeRecord({{"address", u"600"}, {"format", format}, {"numWords", numWords}, {"value", kOldValue}},
                      keyValSize);
}

class KeyRead : public OpenEngineTest {
protected:
    // The default index of -1 turns the mapping of shadowed keys off, so the record's own address
    // is read.
    std::int32_t read(KettleworkParams& record, std::int32_t keyListIndex = -1)
    {
        return PSKeyStore::ReadPStoreKey(&record, handle, keyListIndex);
    }

    // For tests without key mapping. A mapped read looks up the key list first and so makes two
    // engine reads; those tests use lastRead instead.
    testengine::Call onlyRead() const
    {
        EXPECT_EQ(calls(Operation::Read).size(), 1u);
        return lastRead();
    }

    testengine::Call lastRead() const
    {
        const std::vector<testengine::Call> reads = calls(Operation::Read);
        // With no read in the journal, back() would be undefined behaviour. The default Call lets
        // the test go on and fail in its own comparisons.
        return reads.empty() ? testengine::Call{} : reads.back();
    }
};

TEST_F(KeyRead, WritesTheValueAndLogsTheRead)
{
    // 973 is 3 * 256 + 205, hence the text 0x3cd, in lower case and without leading zeros.
    testengine::seedKey(600, {973});
    KettleworkParams record = readRecord(u"word", u"1");
    EXPECT_EQ(read(record), 0);

    EXPECT_EQ(fieldText(record.value), u"0x3cd");
    const testengine::Call call = onlyRead();
    EXPECT_EQ(call.key, 600);
    EXPECT_EQ(call.store, 7);
    EXPECT_EQ(call.length, 1);
    // The word index and the bit limits were not set in this record, so the log line shows nothing
    // behind their names.
    EXPECT_EQ(recordsAfterOpen(),
              (std::vector<std::string>{
                  "DEBUG|PSKEY READ - Address: 600, Format word, Num Words 1, Word index , Low Bit , High Bit ",
                  "DEBUG|\tSuccess: TestEngine psRead() succeeded, reading 1 bytes"}));
}

TEST_F(KeyRead, ChangesNoFieldButValue)
{
    testengine::seedKey(600, {72, 105});
    KettleworkParams record = readRecord(u"wordString", u"2");
    // Eight visible units in place of the old text, so that each unit the read leaves alone can be
    // told from one it writes.
    setField(record, "value", u"XXXXXXXX");
    const KettleworkParams before = record;
    EXPECT_EQ(read(record), 0);

    // The bytes before value and those from keyValSize to the end are compared separately, since
    // value between them is meant to change.
    EXPECT_EQ(std::memcmp(&record, &before, offsetof(KettleworkParams, value)), 0);
    const std::size_t afterValue = offsetof(KettleworkParams, keyValSize);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&record) + afterValue,
                          reinterpret_cast<const char*>(&before) + afterValue, sizeof record - afterValue),
              0);
    // 72 and 105 are H and i. The read writes these two and a NUL, three units in all, and five of
    // the eight X units remain. The explicit length of 8 carries the comparison past the NUL.
    EXPECT_EQ(std::u16string(record.value, 8), std::u16string(u"Hi\0XXXXX", 8)) << "units behind the NUL stay";
}

// capacity is the array length the engine must be asked for, given the text in numWords.
struct WordCountCase {
    const char16_t* numWords;
    std::int32_t capacity;
};

void PrintTo(const WordCountCase& c, std::ostream* out)
{
    *out << ascii(c.numWords);
}

class WordCount : public KeyRead, public ::testing::WithParamInterface<WordCountCase> {};

TEST_P(WordCount, IsTheArrayLengthOfTheRead)
{
    // The key is longer than the largest expected capacity and holds no zero word, so the text
    // length equals the number of words taken. The keyValSize of 200 keeps the room check out of
    // the way.
    testengine::seedKey(600, Words(200, 0x41));
    KettleworkParams record = readRecord(u"wordString", GetParam().numWords, 200);
    EXPECT_EQ(read(record), 0);
    EXPECT_EQ(onlyRead().length, GetParam().capacity);
    EXPECT_EQ(fieldText(record.value).size(), static_cast<std::size_t>(GetParam().capacity));
}

// A negative count asks for 128 words, whatever its size. Empty text counts as 0, which is a valid
// request that gives an empty value.
INSTANTIATE_TEST_SUITE_P(Table, WordCount, ::testing::Values(
    WordCountCase{u"-5", 128}, WordCountCase{u"-1", 128}, WordCountCase{u"0", 0}, WordCountCase{u"", 0},
    WordCountCase{u"3", 3}));

// keyWords is the real length of the seeded key, which may be far below the count asked for.
struct LongCountCase {
    const char* label;
    const char16_t* numWords;
    std::size_t keyWords;
};

void PrintTo(const LongCountCase& c, std::ostream* out)
{
    *out << c.label;
}

class LongWordCount : public KeyRead, public ::testing::WithParamInterface<LongCountCase> {};

// psRead counts a key's words in 16 bits, so no key is longer than 65535
// words and a larger count asks for no more.
TEST_P(LongWordCount, AsksForAtMostTheLongestKey)
{
    const LongCountCase& c = GetParam();
    Words key(c.keyWords, 0x41);
    // The word format shows the first word alone, so that one is distinct and the rest is filler.
    key[0] = 973;
    testengine::seedKey(600, key);
    KettleworkParams record = readRecord(u"word", c.numWords, 65535);
    EXPECT_EQ(read(record), 0);

    const testengine::Call call = onlyRead();
    EXPECT_EQ(call.length, 65535);
    // The length asked for is cut to 65535, while the length returned is still that of the key: 2
    // for a key of two words.
    EXPECT_EQ(call.returnedLength, c.keyWords);
    EXPECT_EQ(fieldText(record.value), u"0x3cd");
}

// Counts above 65535 tell cutting from wrapping: taken modulo 65536, 65536 would become 0 and
// 1000000 would become 16960, and neither would match the expected 65535.
INSTANTIATE_TEST_SUITE_P(Table, LongWordCount, ::testing::Values(
    LongCountCase{"TheLongestKey", u"65535", 2},
    LongCountCase{"OneMore", u"65536", 2},
    LongCountCase{"AMillion", u"1000000", 2},
    LongCountCase{"AMillionOfAKeyOfTheLongest", u"1000000", 65535}),
    [](const ::testing::TestParamInfo<LongCountCase>& info) { return std::string(info.param.label); });

// returned is both the seeded key length and the count the engine reports. It must not exceed the
// 8 words the test asks for, or the engine's count would differ from it.
struct CapacityCase {
    int keyValSize;
    std::size_t returned;
    bool passes;
};

void PrintTo(const CapacityCase& c, std::ostream* out)
{
    *out << c.keyValSize << " for " << c.returned;
}

class Capacity : public KeyRead, public ::testing::WithParamInterface<CapacityCase> {};

// The room must be at least the returned length, so 3 for 3 passes and 2 for 3 fails. The
// comparison has to be signed: as an unsigned number -1 would be huge and would pass for 0 words.
TEST_P(Capacity, ComparesKeyValSizeWithTheReturnedLength)
{
    const CapacityCase& c = GetParam();
    testengine::seedKey(600, Words(c.returned, 0x41));
    KettleworkParams record = readRecord(u"wordString", u"8", c.keyValSize);
    EXPECT_EQ(read(record), c.passes ? 0 : -1);

    if (c.passes) {
        // With 0 words returned this expects an empty text, so a successful read replaces the old
        // value even when there is nothing to show.
        EXPECT_EQ(fieldText(record.value), std::u16string(c.returned, u'A'));
    } else {
        EXPECT_EQ(fieldText(record.value), kOldValue);
        EXPECT_EQ(recordsAfterOpen().back(), "ERROR|\tFailed: PSKey read buffer size: " +
                                                 std::to_string(c.keyValSize) +
                                                 " < fetched PSKey size: " + std::to_string(c.returned));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Capacity, ::testing::Values(
    CapacityCase{3, 3, true}, CapacityCase{2, 3, false}, CapacityCase{0, 0, true}, CapacityCase{-1, 0, false},
    CapacityCase{-7, 2, false}, CapacityCase{100, 8, true}));

// expected is the whole value text after a successful read of the words in device.
struct TextCase {
    const char* label;
    KettleworkParams record;
    Words device;
    std::u16string expected;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.label;
}

// Word indexes count from 1 and both bit limits belong to the field. The array has two words, so 1
// and 2 are the valid indexes.
KettleworkParams bitFieldRecord(const char16_t* wordIndex, const char16_t* lowBit, const char16_t* highBit)
{
    KettleworkParams record = readRecord(u"bitField", u"2");
    setField(record, "wordIndex", wordIndex);
    setField(record, "lowBit", lowBit);
    setField(record, "highBit", highBit);
    return record;
}

class ValueText : public KeyRead, public ::testing::WithParamInterface<TextCase> {};

// All cases here succeed, also those with a format name that is not known: they return 0 and give
// the text Unknown Value.
TEST_P(ValueText, FollowsTheFormat)
{
    testengine::seedKey(600, GetParam().device);
    KettleworkParams record = GetParam().record;
    EXPECT_EQ(read(record), 0);
    EXPECT_EQ(fieldText(record.value), GetParam().expected);
}

// Word 2 of the BitField case is 0xBCD, binary 1011 1100 1101, and bits 4 to 7 are 1100, or 0xc.
// Packed strings take the low byte of a word first: 0x4241 gives A then B, 0x0043 gives C, and the
// zero byte ends the text. With a length word in front, 2 takes H and i and leaves 33 out. Format
// names are matched with their case.
INSTANTIATE_TEST_SUITE_P(Table, ValueText, ::testing::Values(
    TextCase{"Word", readRecord(u"word", u"1"), {973}, u"0x3cd"},
    TextCase{"WordZero", readRecord(u"word", u"1"), {0}, u"0x0"},
    TextCase{"BitField", bitFieldRecord(u"2", u"4", u"7"), {0x11, 0xBCD}, u"0xc"},
    TextCase{"BitFieldHighBelowLow", bitFieldRecord(u"2", u"7", u"4"), {0x11, 0xBCD}, u"0x0"},
    TextCase{"BitFieldWholeWord", bitFieldRecord(u"1", u"0", u"15"), {0xBCD, 0}, u"0xbcd"},
    TextCase{"BitFieldHighAbove15", bitFieldRecord(u"1", u"0", u"99"), {0xFBCD, 0}, u"0xfbcd"},
    TextCase{"BitFieldLowAbove31", bitFieldRecord(u"1", u"40", u"45"), {0xFFFF, 0}, u"0x0"},
    TextCase{"Packed", readRecord(u"littleEndianPackedString", u"2"), {0x4241, 0x0043}, u"ABC"},
    TextCase{"PackedFirstByteZero", readRecord(u"littleEndianPackedString", u"2"), {0x4100, 0x4343}, u""},
    TextCase{"WordString", readRecord(u"wordString", u"4"), {72, 105, 0, 65}, u"Hi"},
    TextCase{"WithLength", readRecord(u"wordStringWithLength", u"4"), {2, 72, 105, 33}, u"Hi"},
    TextCase{"WithLengthCountZero", readRecord(u"wordStringWithLength", u"4"), {0, 72}, u""},
    TextCase{"CaseDiffers", readRecord(u"Word", u"1"), {973}, u"Unknown Value"},
    TextCase{"LowerCaseString", readRecord(u"wordstring", u"1"), {973}, u"Unknown Value"},
    TextCase{"NoFormat", readRecord(u"", u"0"), {}, u"Unknown Value"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.label); });

TEST_F(KeyRead, WordsBeyondTheArrayLengthAreNotTaken)
{
    // The engine claims ten words for an array of two.
    testengine::scriptRead({1, {72, 105}, 10, 0});
    // A keyValSize of 10 admits even the claimed ten words, so the room check cannot decide this
    // case. What limits the text is the array of two.
    KettleworkParams record = readRecord(u"wordString", u"2", 10);
    EXPECT_EQ(read(record), 0);
    EXPECT_EQ(fieldText(record.value), u"Hi");
}

TEST_F(KeyRead, WordsCountedButNotFilledReadAsZero)
{
    // Two words placed, four claimed: the last two were never written by the engine.
    testengine::scriptRead({1, {72, 105}, 4, 0});
    // The claimed count of 4 fits both the array and keyValSize. The unfilled words must read as
    // zero, and the first of them ends the text after Hi; leftover memory there would show up as
    // extra characters.
    KettleworkParams record = readRecord(u"wordString", u"4", 4);
    EXPECT_EQ(read(record), 0);
    EXPECT_EQ(fieldText(record.value), u"Hi");
}

// answer gives the engine's result, the words it places, the count it claims when that is
// scripted, and the error number.
struct MissingCase {
    const char* label;
    KettleworkParams record;
    testengine::ReadAnswer answer;
};

void PrintTo(const MissingCase& c, std::ostream* out)
{
    *out << c.label;
}

class MissingWords : public KeyRead, public ::testing::WithParamInterface<MissingCase> {};

// The engine reports success in all these cases, yet the format needs a word that is not there or
// a bit position that does not exist. The record must fail before its value is touched.
TEST_P(MissingWords, FailTheRecordAndKeepTheValue)
{
    testengine::scriptRead(GetParam().answer);
    KettleworkParams record = GetParam().record;
    EXPECT_EQ(read(record), -1);
    EXPECT_EQ(fieldText(record.value), kOldValue);
    // The level is compared here and the wording is left open, since the cases share one test.
    EXPECT_EQ(recordsAfterOpen().back().substr(0, 6), "ERROR|");
}

// A word has to be inside both the array and the returned count. Index 2 fails when one word came
// back; index 3 fails although three are claimed, because numWords gave an array of two. In the
// last case the length word promises 3 units but only two words follow it.
INSTANTIATE_TEST_SUITE_P(Table, MissingWords, ::testing::Values(
    MissingCase{"WordOfNoWords", readRecord(u"word", u"1"), {1, {}, {}, 0}},
    MissingCase{"WordOfNoArray", readRecord(u"word", u"0"), {1, {}, {}, 0}},
    MissingCase{"BitFieldIndexZero", bitFieldRecord(u"0", u"0", u"3"), {1, {1, 2}, {}, 0}},
    MissingCase{"BitFieldIndexBeyondReturned", bitFieldRecord(u"2", u"0", u"3"), {1, {1}, {}, 0}},
    MissingCase{"BitFieldIndexBeyondArray", bitFieldRecord(u"3", u"0", u"3"), {1, {1, 2}, 3, 0}},
    MissingCase{"BitFieldLowBitNegative", bitFieldRecord(u"1", u"-1", u"3"), {1, {1, 2}, {}, 0}},
    MissingCase{"WithLengthOfNoWords", readRecord(u"wordStringWithLength", u"4"), {1, {}, {}, 0}},
    MissingCase{"WithLengthCountTooLarge", readRecord(u"wordStringWithLength", u"4"), {1, {3, 72, 105}, {}, 0}}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.label); });

// fits says whether the text stays within the 255 units that value holds beside its NUL.
struct LongTextCase {
    const char* label;
    const char16_t* format;
    Words device;
    bool fits;
};

void PrintTo(const LongTextCase& c, std::ostream* out)
{
    *out << c.label;
}

class LongText : public KeyRead, public ::testing::WithParamInterface<LongTextCase> {};

TEST_P(LongText, ThatDoesNotFitTheValueFailsTheRecord)
{
    const LongTextCase& c = GetParam();
    testengine::seedKey(600, c.device);
    // numWords is the exact key length, so no word is cut off by the array. The keyValSize of 1000
    // covers the longest key, 301 words, which leaves the length of the text as the one thing that
    // can fail.
    const std::u16string count = utf16(std::to_string(c.device.size()));
    KettleworkParams record = readRecord(c.format, count.c_str(), 1000);
    EXPECT_EQ(read(record), c.fits ? 0 : -1);
    if (c.fits) {
        EXPECT_EQ(fieldText(record.value).size(), 255u);
    } else {
        EXPECT_EQ(fieldText(record.value), kOldValue);
        EXPECT_EQ(recordsAfterOpen().back().substr(0, 6), "ERROR|");
    }
}

// 127 words of two characters give 254. The low byte of the last word is the 255th, and its zero
// high byte ends the text.
Words packed255()
{
    Words words(127, 0x4141);
    words.push_back(0x0041);
    return words;
}

// The result has one word more than units, because the first holds the count. units must fit 16
// bits, or the cast would store a smaller count than the words that follow.
Words withCount(std::size_t units)
{
    Words words(units + 1, 0x41);
    words[0] = static_cast<std::uint16_t>(units);
    return words;
}

// Both sides of the limit for each string format: 255 units pass, 256 or more fail as a whole and
// are not shortened. 128 packed words hold 256 characters and no zero byte.
INSTANTIATE_TEST_SUITE_P(Table, LongText, ::testing::Values(
    LongTextCase{"WordString255", u"wordString", Words(255, 0x41), true},
    LongTextCase{"WordString256", u"wordString", Words(256, 0x41), false},
    LongTextCase{"Packed255", u"littleEndianPackedString", packed255(), true},
    LongTextCase{"Packed256", u"littleEndianPackedString", Words(128, 0x4141), false},
    LongTextCase{"WithLength255", u"wordStringWithLength", withCount(255), true},
    LongTextCase{"WithLength300", u"wordStringWithLength", withCount(300), false}),
    [](const ::testing::TestParamInfo<LongTextCase>& info) { return std::string(info.param.label); });

TEST_F(KeyRead, EngineFailureKeepsTheValue)
{
    // Success is the result 1 exactly. 2 stands here beside 0 so that a mere test for nonzero
    // would be caught.
    for (std::int32_t result : {0, 2}) {
        // 4000000000 is above 2147483647, so an error number handled as a signed 32-bit value
        // would be logged as negative.
        testengine::scriptRead({result, {973}, {}, 4000000000u});
        KettleworkParams record = readRecord(u"word", u"1");
        EXPECT_EQ(read(record), -1);
        EXPECT_EQ(fieldText(record.value), kOldValue);
        EXPECT_EQ(recordsAfterOpen().back(), "ERROR|\tFailed: TestEngine psRead() - TE Error:4000000000");
    }
    // One error query for each of the two failed reads.
    EXPECT_EQ(calls(Operation::LastError).size(), 2u);
}

TEST_F(KeyRead, ShadowedKeyIsReadAtItsMappedKeyInStoreSeven)
{
    // The key list for index 1 is read at 1201. In it 600 stands at position 1, counted from zero,
    // and the mapped key is 1208 + 64 + 1 = 1273. Key 600 itself is not seeded, so a read that
    // skipped the mapping could not succeed.
    testengine::seedKey(1201, {5, 600});
    testengine::seedKey(1208 + 64 + 1, {973});
    KettleworkParams record = readRecord(u"word", u"1");
    setField(record, "shadowed", u"1");
    EXPECT_EQ(read(record, 1), 0);

    EXPECT_EQ(fieldText(record.value), u"0x3cd");
    EXPECT_EQ(calls(Operation::Read).size(), 2u);
    const testengine::Call call = lastRead();
    EXPECT_EQ(call.key, 1208 + 64 + 1);
    EXPECT_EQ(call.store, 7);
    EXPECT_EQ(recordsAfterOpen()[1], "DEBUG|\tWritePStoreKey: key is shadowed");
}

TEST_F(KeyRead, FailedMappingReadsTheParsedKey)
{
    // The list for index 0 exists but does not contain 600, so the mapping finds nothing. The read
    // then falls back to the address in the record and still returns 0.
    testengine::seedKey(1200, {1, 2, 3});
    testengine::seedKey(600, {7});
    KettleworkParams record = readRecord(u"word", u"1");
    setField(record, "shadowed", u"1");
    EXPECT_EQ(read(record, 0), 0);

    EXPECT_EQ(fieldText(record.value), u"0x7");
    // One read for the list and one for the key.
    EXPECT_EQ(calls(Operation::Read).size(), 2u);
    EXPECT_EQ(lastRead().key, 600);
    EXPECT_EQ(lastRead().store, 7);
}

// The shadowed flag alone does not cause a mapping; an index of -1 overrides it, and the key list
// is not read at all.
TEST_F(KeyRead, ShadowedRecordWithMappingOffReadsItsOwnKey)
{
    testengine::seedKey(600, {7});
    KettleworkParams record = readRecord(u"word", u"1");
    setField(record, "shadowed", u"1");
    EXPECT_EQ(read(record, -1), 0);
    EXPECT_EQ(calls(Operation::Read).size(), 1u);
    EXPECT_EQ(recordsAfterOpen().size(), 2u) << "no shadow record";
}

}  // namespace
