/*
 * Feeds PSKeyStore::WritePStoreKey one text record at a time and checks its return code, the calls
 * in the simulated engine's journal and the captured log records. Key contents or engine replies
 * that a case needs are seeded or scripted before the write, because the write may first read a
 * Key List or the old words of a bit field. A record that passes the keyValSize check logs two
 * lines before the engine is used, so the tests look at index 2 and beyond for what followed.
 */
#include "DeviceFixture.h"
#include "PSKeyStore.h"
#include "RecordBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace testsupport;
using testengine::Operation;
using Words = std::vector<std::uint16_t>;

namespace {

class KeyWrite : public OpenEngineTest {
protected:
    // With the default keyListIndex of -1 the shadow mapping is off, so a test about anything else
    // needs no Key List seeded.
    std::int32_t write(const KettleworkParams& record, std::int32_t keyListIndex = -1)
    {
        return PSKeyStore::WritePStoreKey(&record, handle, keyListIndex);
    }

    // The only psWrite of the test.
    testengine::Call onlyWrite() const
    {
        // A count other than one fails the test without stopping it. The empty case then returns a
        // default Call, so the caller's comparisons never index an empty vector.
        const std::vector<testengine::Call> writes = calls(Operation::Write);
        EXPECT_EQ(writes.size(), 1u);
        return writes.empty() ? testengine::Call{} : writes[0];
    }
};

// Fields left out here stay zeroed, so shadowed, wordIndex and the bit limits read as empty text.
// The address is decimal text and the value is hexadecimal.
KettleworkParams wordRecord(const char16_t* address, const char16_t* value)
{
    return makeRecord({{"name", u"Key"}, {"address", address}, {"value", value}, {"format", u"word"},
                       {"numWords", u"1"}});
}

TEST_F(KeyWrite, LogsTheRecordThenWritesItsWords)
{
    KettleworkParams record = wordRecord(u"973", u"0x1");
    setField(record, "name", u"Boot");
    EXPECT_EQ(write(record), 0);

    const testengine::Call written = onlyWrite();
    EXPECT_EQ(written.key, 973);
    EXPECT_EQ(written.store, 0x80);
    EXPECT_EQ(written.words, Words{0x1});
    // The address shows in both notations: 973 from the record's text and 0x3cd from the parsed
    // number, 3 * 256 + 205. Fields that the record leaves empty appear as blanks in the first
    // line.
    EXPECT_EQ(recordsAfterOpen(),
              (std::vector<std::string>{
                  "DEBUG|PSKEY WRITE - Value: 0x1, Address: 973, Format word, Num Words 1, Word index , Low Bit , "
                  "High Bit ",
                  "DEBUG|WritePStoreKey: name:Boot address:973 value:0x1 format:word words:1",
                  "DEBUG|\tcalling TestEngine psWrite: address:0x3cd", "DEBUG|\tSucceeded: TestEngine psWrite()"}));
}

class RefusedKeyValSize : public KeyWrite, public ::testing::WithParamInterface<int> {};

TEST_P(RefusedKeyValSize, LeavesTheDeviceAlone)
{
    // The record is shadowed and is written with list index 0, which would normally cause a Key
    // List read. The empty journal therefore shows that the size check comes before the shadow
    // step too.
    const KettleworkParams record = makeRecord(
        {{"address", u"973"}, {"value", u"1"}, {"format", u"word"}, {"shadowed", u"1"}}, GetParam());
    EXPECT_EQ(write(record, 0), -1);

    EXPECT_TRUE(testengine::journal().empty());
    EXPECT_EQ(recordsAfterOpen(),
              (std::vector<std::string>{
                  "DEBUG|PSKEY READ - Address: 973, Format word, Num Words , Word index , Low Bit , High Bit ",
                  "ERROR|Failed: PSKey KettleworkParams keyValSize value: " + std::to_string(GetParam()) +
                      " is not 0 for write"}));
}

// Positive and negative sizes are both refused, 1 included. Only 0, the default of makeRecord, is
// accepted for a write.
INSTANTIATE_TEST_SUITE_P(Table, RefusedKeyValSize, ::testing::Values(5, -3, 1));

struct ShadowCase {
    // Becomes the suffix of the generated test's name, so it must be unique in its table and hold
    // only letters, digits and underscores.
    const char* label;
    const char16_t* shadowed;
    std::int32_t keyListIndex;
    Words keyList;          // key 1200 + keyListIndex, when keyListIndex is not -1
    std::uint16_t key;      // where the word lands
    std::uint16_t store;
    bool shadowRecord;      // "\tWritePStoreKey: key is shadowed"
    bool keyListRead;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ShadowCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ShadowCase& c, std::ostream* out)
{
    *out << c.label;
}

class ShadowStep : public KeyWrite, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(ShadowStep, PicksTheKeyAndTheStore)
{
    const ShadowCase& c = GetParam();
    // Without this guard an index of -1 would seed key 1199, which is no part of the case.
    if (c.keyListIndex != -1)
        testengine::seedKey(static_cast<std::uint16_t>(1200 + c.keyListIndex), c.keyList);
    KettleworkParams record = wordRecord(u"973", u"5");
    setField(record, "shadowed", c.shadowed);

    EXPECT_EQ(write(record, c.keyListIndex), 0);
    const testengine::Call written = onlyWrite();
    EXPECT_EQ(written.key, c.key);
    EXPECT_EQ(written.store, c.store);
    // A Key List read is the only read a word write can make, so the number of reads tells whether
    // the list was consulted.
    EXPECT_EQ(calls(Operation::Read).size(), c.keyListRead ? 1u : 0u);

    const std::vector<std::string> records = recordsAfterOpen();
    // Stops here when there are too few records, since the next line reads index 2.
    ASSERT_GE(records.size(), 3u);
    // Comparing two booleans checks both directions: the message must be at index 2 in the
    // shadowed rows and must not be there in the others.
    EXPECT_EQ(records[2] == "DEBUG|\tWritePStoreKey: key is shadowed", c.shadowRecord) << records[2];
}

// The mapped rows fit 1208 + 64 * keyListIndex + position in the list: 973 at position 1 of list 0
// gives 1209, and at position 0 of list 2 gives 1208 + 128. A base address missing from the list
// keeps its own key but still goes to store 1. Text that is not a number, or is empty, counts as
// not shadowed, while "+1" is read as 1.
INSTANTIATE_TEST_SUITE_P(Table, ShadowStep, ::testing::Values(
    ShadowCase{"Mapped", u"1", 0, {7, 973}, 1209, 1, true, true},
    ShadowCase{"MappedPlusOne", u"+1", 2, {973}, 1208 + 128, 1, true, true},
    ShadowCase{"NotInTheKeyList", u"1", 0, {7, 8}, 973, 1, true, true},
    ShadowCase{"MappingOff", u"1", -1, {}, 973, 0x80, false, false},
    ShadowCase{"NotShadowed", u"0", 0, {973}, 973, 0x80, false, false},
    ShadowCase{"RefusedEmpty", u"", 0, {973}, 973, 0x80, false, false},
    ShadowCase{"RefusedWord", u"true", 0, {973}, 973, 0x80, false, false}),
    [](const ::testing::TestParamInfo<ShadowCase>& info) { return std::string(info.param.label); });

TEST_F(KeyWrite, UnmappedShadowedKeyIsWrittenAtItsBaseAddressInStoreOne)
{
    testengine::seedKey(1200, {1, 2});
    KettleworkParams record = wordRecord(u"973", u"5");
    setField(record, "shadowed", u"1");
    EXPECT_EQ(write(record, 0), 0);

    const std::vector<std::string> records = recordsAfterOpen();
    // The seven are the two opening lines, the shadowed message, the Key List read, the missing
    // entry and the pair around psWrite. The missing entry is logged as an error, yet the write
    // goes on and returns 0.
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[3], "INFO|\tSucceeded - MapKeyAddress psRead(), reading 2 bytes");
    EXPECT_EQ(records[4], "ERROR|Didn't find entry for key with base addr: 0x3cd in Key List");
    EXPECT_EQ(onlyWrite().key, 973);
    EXPECT_EQ(onlyWrite().store, 1);
}

class UnknownFormat : public KeyWrite, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(UnknownFormat, WritesNothingAfterTheShadowStep)
{
    // The list contains 973, so the mapping succeeds and the format is the only reason left for
    // the refusal.
    testengine::seedKey(1200, {973});
    KettleworkParams record = wordRecord(u"973", u"5");
    setField(record, "format", GetParam());
    setField(record, "shadowed", u"1");
    EXPECT_EQ(write(record, 0), -1);

    EXPECT_TRUE(calls(Operation::Write).empty());
    EXPECT_EQ(calls(Operation::Read).size(), 1u) << "the Key List was read all the same";
    const std::vector<std::string> records = recordsAfterOpen();
    ASSERT_EQ(records.size(), 4u) << "no record of its own";
    EXPECT_EQ(records.back(), "INFO|\tSucceeded - MapKeyAddress psRead(), reading 1 bytes");
}

// Formats are compared exactly: another case or a trailing space is enough to miss "word", and
// "bitfield" misses "bitField" by one letter.
INSTANTIATE_TEST_SUITE_P(Table, UnknownFormat, ::testing::Values(u"Word", u"word ", u"WORD", u"bitfield", u""));

struct FormatCase {
    const char* label;
    const char16_t* format;
    const char16_t* value;
    Words expected;
};

void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.label;
}

class ValueWords : public KeyWrite, public ::testing::WithParamInterface<FormatCase> {};

// Checks the data at three points: the words passed to the engine, the length passed along with
// them, and what key 300 holds afterwards.
TEST_P(ValueWords, ReachTheEngineWithTheirLength)
{
    KettleworkParams record = wordRecord(u"300", GetParam().value);
    setField(record, "format", GetParam().format);
    EXPECT_EQ(write(record), 0);

    const testengine::Call written = onlyWrite();
    EXPECT_EQ(written.words, GetParam().expected);
    EXPECT_EQ(written.length, static_cast<std::int32_t>(GetParam().expected.size()));
    EXPECT_EQ(testengine::keyWords(300), GetParam().expected);
}

// Words are parsed as hexadecimal with or without 0x, and only the low 16 bits are kept, so 12345
// becomes 0x2345. Packed text puts the first character in the low byte: "AB" gives 0x4241, and the
// odd "C" gets a zero high byte. wordString uses one word per character, and the form with length
// puts the count in front, so "AB" starts with 2. Empty text is still written, with zero words for
// the first two string formats and two zero words for the last.
INSTANTIATE_TEST_SUITE_P(Table, ValueWords, ::testing::Values(
    FormatCase{"WordWithPrefix", u"word", u"0x3cd", {0x3CD}},
    FormatCase{"WordWithoutPrefix", u"word", u"3cd", {0x3CD}},
    FormatCase{"WordPrefixAlone", u"word", u"0x", {0}},
    FormatCase{"WordEmpty", u"word", u"", {0}},
    FormatCase{"WordAbove16Bits", u"word", u"12345", {0x2345}},
    FormatCase{"Packed", u"littleEndianPackedString", u"ABC", {0x4241, 0x0043}},
    FormatCase{"PackedEmpty", u"littleEndianPackedString", u"", {}},
    FormatCase{"WordString", u"wordString", u"Hi", {72, 105}},
    FormatCase{"WordStringEmpty", u"wordString", u"", {}},
    FormatCase{"WithLength", u"wordStringWithLength", u"AB", {2, 0x41, 0x42}},
    FormatCase{"WithLengthEmpty", u"wordStringWithLength", u"", {0, 0}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.label); });

// The word index counts from 1, while bits count from 0 and both limits belong to the field. With
// shadowed left empty, the write goes to store 0x80.
KettleworkParams bitFieldRecord(const char16_t* numWords, const char16_t* wordIndex, const char16_t* lowBit,
                                const char16_t* highBit, const char16_t* value)
{
    return makeRecord({{"address", u"500"}, {"format", u"bitField"}, {"numWords", numWords},
                       {"wordIndex", wordIndex}, {"lowBit", lowBit}, {"highBit", highBit}, {"value", value}});
}

// device holds the key's words before the write, and expected holds the whole list sent back, with
// the untouched words included.
struct BitFieldCase {
    const char* label;
    KettleworkParams record;
    Words device;
    Words expected;
};

// The record inside is a set of 256-unit text fields, so the label is far more readable in a
// failure than its bytes.
void PrintTo(const BitFieldCase& c, std::ostream* out)
{
    *out << c.label;
}

class BitFieldWrite : public KeyWrite, public ::testing::WithParamInterface<BitFieldCase> {};

// A bit field cannot be written alone: the words are read, one of them is changed, and all that
// were asked for are written back.
TEST_P(BitFieldWrite, ChangesOnlyTheFieldOfTheDeviceWords)
{
    testengine::seedKey(500, GetParam().device);
    EXPECT_EQ(write(GetParam().record), 0);

    const std::vector<testengine::Call> reads = calls(Operation::Read);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].key, 500);
    // The old words are read from store 7, although the result is written to store 0x80.
    EXPECT_EQ(reads[0].store, 7);
    // The expected list has numWords entries, which may be fewer than the key holds.
    EXPECT_EQ(reads[0].length, static_cast<std::int32_t>(GetParam().expected.size()));
    const testengine::Call written = onlyWrite();
    EXPECT_EQ(written.key, 500);
    EXPECT_EQ(written.store, 0x80);
    EXPECT_EQ(written.words, GetParam().expected);
}

// SecondWord traced: bits 4 to 7 have the mask 0xF0, 0xFF without them is 0x0F, and 5 shifted by 4
// is 0x50, which makes 0x5F. A value wider than its field is cut to fit: 0x1f in four bits leaves
// 0xf, so only 0xF0 is set. In LongerKeyThanAsked the key has two words but one is asked for, so
// just 0x1F is sent.
INSTANTIATE_TEST_SUITE_P(Table, BitFieldWrite, ::testing::Values(
    BitFieldCase{"SecondWord", bitFieldRecord(u"2", u"2", u"4", u"7", u"5"), {0x11, 0xFF}, {0x11, 0x5F}},
    BitFieldCase{"ValueTooWide", bitFieldRecord(u"1", u"1", u"4", u"7", u"1f"), {0x0}, {0xF0}},
    BitFieldCase{"WholeWord", bitFieldRecord(u"1", u"1", u"0", u"15", u"0xabcd"), {0x1234}, {0xABCD}},
    BitFieldCase{"TopBit", bitFieldRecord(u"3", u"3", u"15", u"15", u"1"), {1, 2, 3}, {1, 2, 0x8003}},
    BitFieldCase{"LongerKeyThanAsked", bitFieldRecord(u"1", u"1", u"0", u"3", u"f"), {0x10, 0x20}, {0x1F}}),
    [](const ::testing::TestParamInfo<BitFieldCase>& info) { return std::string(info.param.label); });

TEST_F(KeyWrite, BitFieldReadWithAnyNonZeroResultCountsAsRead)
{
    // The scripted result is 2 instead of the usual 1. Success means non-zero, so a comparison
    // with 1 would break this case.
    testengine::scriptRead({2, {0x11, 0xFF}, {}, 0});
    EXPECT_EQ(write(bitFieldRecord(u"2", u"2", u"4", u"7", u"5")), 0);
    EXPECT_EQ(onlyWrite().words, (Words{0x11, 0x5F}));
    EXPECT_TRUE(calls(Operation::LastError).empty());
}

TEST_F(KeyWrite, FailedBitFieldReadWritesNothingAndLogsNothing)
{
    // The reply carries usable words but a result of 0, which must win: the words are ignored and
    // nothing is written.
    testengine::scriptRead({0, {0x11, 0xFF}, {}, 9});
    EXPECT_EQ(write(bitFieldRecord(u"2", u"2", u"4", u"7", u"5")), -1);
    EXPECT_TRUE(calls(Operation::Write).empty());
    EXPECT_TRUE(calls(Operation::LastError).empty());
    // These two are the opening lines that come before the read. The failure adds none, and the
    // engine is not asked for its last error.
    EXPECT_EQ(recordsAfterOpen().size(), 2u);
}

TEST_F(KeyWrite, BitFieldOfAShortKeyIsRefused)
{
    // The key has one word where the record asks for two. The field lies in word 1, which does
    // exist, but a read shorter than numWords is refused all the same.
    testengine::seedKey(500, {0x11});
    EXPECT_EQ(write(bitFieldRecord(u"2", u"1", u"4", u"7", u"5")), -1);
    EXPECT_TRUE(calls(Operation::Write).empty());
    const std::vector<std::string> records = recordsAfterOpen();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].substr(0, 6), "ERROR|");
}

struct LimitCase {
    const char* label;
    KettleworkParams record;
};

void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.label;
}

class BitFieldLimits : public KeyWrite, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(BitFieldLimits, RefuseTheRecordBeforeTheDevice)
{
    // Four words are more than the valid rows would need, so a short or absent key cannot be what
    // causes the refusal.
    testengine::seedKey(500, Words(4, 0xFFFF));
    EXPECT_EQ(write(GetParam().record), -1);
    // An empty journal means that the limits are checked before the read, not just before the
    // write.
    EXPECT_TRUE(testengine::journal().empty());
    const std::vector<std::string> records = recordsAfterOpen();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].substr(0, 6), "ERROR|") << records[2];
}

// Each row breaks at least one limit: numWords is at least 1 and no more than a key holds,
// wordIndex runs from 1 to numWords, and 0 <= lowBit <= highBit <= 15. The value 2000000000 still
// fits a signed 32-bit integer, so it is the upper bound that refuses it and not a parsing
// overflow.
INSTANTIATE_TEST_SUITE_P(Table, BitFieldLimits, ::testing::Values(
    LimitCase{"WordIndexZero", bitFieldRecord(u"2", u"0", u"4", u"7", u"5")},
    LimitCase{"WordIndexBeyond", bitFieldRecord(u"2", u"3", u"4", u"7", u"5")},
    LimitCase{"NoWords", bitFieldRecord(u"0", u"1", u"4", u"7", u"5")},
    LimitCase{"NegativeWords", bitFieldRecord(u"-4", u"1", u"4", u"7", u"5")},
    LimitCase{"MoreWordsThanAKeyHolds", bitFieldRecord(u"2000000000", u"1", u"4", u"7", u"5")},
    LimitCase{"LowBitNegative", bitFieldRecord(u"2", u"1", u"-1", u"7", u"5")},
    LimitCase{"HighBitBelowLowBit", bitFieldRecord(u"2", u"1", u"7", u"4", u"5")},
    LimitCase{"HighBitAbove15", bitFieldRecord(u"2", u"1", u"4", u"16", u"5")}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.label); });

TEST_F(KeyWrite, EngineRefusalFailsTheRecord)
{
    // The engine answers 0, a failure, and the error number 77 has to come back in the log record.
    testengine::scriptWrite(0, 77);
    EXPECT_EQ(write(wordRecord(u"973", u"1")), -1);
    EXPECT_EQ(recordsAfterOpen().back(), "ERROR|\tFailed: TestEngine psWrite() - TE Error:77");
}

}  // namespace
