// The simulated test engine, driven through its six C functions and checked
// through its control interface.

#include "SimulatedEngine.h"

#include "DynamicSymbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace testengine {

// Readable test names for parameters that hold an operation.
void PrintTo(Operation operation, std::ostream* out)
{
    // Indexed by the enumerator's value, so the order must follow the declaration of Operation,
    // and a new operation needs a name here or the index runs past the array. The text also
    // becomes part of generated test names.
    static const char* const names[] = {"Open", "Close", "Read", "Write", "VmDisable", "LastError"};
    *out << names[static_cast<int>(operation)];
}

}  // namespace testengine

namespace {

using testengine::Call;
using testengine::Operation;
using testengine::ReadAnswer;
using testengine::ScriptedThrow;
using Words = std::vector<std::uint16_t>;

// Fills the caller's array beyond its capacity, and every slot before a read,
// so that stray writes show.
constexpr std::uint16_t kGuard = 0xA5A5;
// Number of guard words that readKey puts behind the capacity it announces to the engine.
constexpr std::size_t kGuardWords = 8;
// Differs from 0, so a length that was never stored can be told from one that was stored as zero.
constexpr std::uint16_t kUntouchedLength = 0xBEEF;
constexpr std::uint16_t kKey = 0x02BE;
const Words kSeededWords = {0x1234, 0x0000, 0xFFFF};

std::uint32_t openEngine()
{
    return openTestEngine(1, "sim", 0, 1000, 100);
}

// Everything one psRead left behind, copied out of the call's buffer so that tests can compare it
// after the buffer is gone.
struct ReadOutcome {
    std::int32_t result = 0;
    Words array;  // the caller's capacity words, as the read left them
    std::uint16_t length = kUntouchedLength;
    bool guardIntact = true;

    // Clamps to the array's size, so asking for more words than the capacity yields a shorter
    // vector and a failed comparison instead of a read out of range: count 5 with capacity 3 gives
    // 3 words.
    Words placed(std::size_t count) const
    {
        return Words(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(std::min(count, array.size())));
    }
};

// Passes the capacity on unchanged but reserves no room for a negative one. With capacity -2 the
// buffer is 8 guard words, the array stays empty, and a single stored word clears guardIntact.
ReadOutcome readKey(std::uint32_t handle, std::uint16_t key, std::int32_t capacity, std::uint16_t store = 0)
{
    const std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
    std::vector<std::uint16_t> buffer(room + kGuardWords, kGuard);
    ReadOutcome outcome;
    // The guard words keep buffer.data() non-null even at capacity 0, so this helper never tests a
    // null array; tests that need one call psRead directly.
    outcome.result = psRead(handle, key, store, capacity, buffer.data(), &outcome.length);
    outcome.array.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(room));
    for (std::size_t i = room; i < buffer.size(); ++i)
        outcome.guardIntact = outcome.guardIntact && buffer[i] == kGuard;
    return outcome;
}

// Takes the length from the vector, so the two cannot disagree. Tests of a negative length or a
// null array call psWrite themselves.
std::int32_t writeKey(std::uint32_t handle, std::uint16_t key, const Words& words, std::uint16_t store = 0)
{
    return psWrite(handle, key, store, static_cast<std::int32_t>(words.size()), words.data());
}

class SimulatedEngine : public ::testing::Test {
protected:
    // The engine keeps its state behind free functions, shared by all tests in the process, so
    // reset must come before the open. Otherwise keys, scripts or journal entries of an earlier
    // test would leak in. The fatal assertion keeps the test body from running without a handle.
    void SetUp() override
    {
        testengine::reset();
        handle_ = openEngine();
        ASSERT_NE(handle_, 0u);
    }

    // Not closed at the end of a test; the reset in the next SetUp forgets it.
    std::uint32_t handle_ = 0;
};

// Keys and stores

struct StorePair {
    std::uint16_t written;
    std::uint16_t read;
};

void PrintTo(const StorePair& stores, std::ostream* out)
{
    *out << "written in " << stores.written << ", read from " << stores.read;
}

class SimulatedEngineStores : public SimulatedEngine, public ::testing::WithParamInterface<StorePair> {};

// The store number does not separate keys: words written in store 2 are found when reading from
// store 0. It is only an argument that the journal records.
TEST_P(SimulatedEngineStores, WrittenWordsReadBackFromAnyStore)
{
    ASSERT_EQ(writeKey(handle_, kKey, kSeededWords, GetParam().written), 1);

    const ReadOutcome outcome = readKey(handle_, kKey, 8, GetParam().read);

    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.length, kSeededWords.size());
    EXPECT_EQ(outcome.placed(kSeededWords.size()), kSeededWords);
    EXPECT_TRUE(outcome.guardIntact);
    EXPECT_EQ(testengine::keyWords(kKey), kSeededWords);
}

INSTANTIATE_TEST_SUITE_P(StorePairs, SimulatedEngineStores,
                         ::testing::Values(StorePair{0, 0}, StorePair{0, 3}, StorePair{2, 0}, StorePair{7, 5},
                                           StorePair{0xFFFF, 1}));

TEST_F(SimulatedEngine, RewriteReplacesAllWordsOfTheKey)
{
    ASSERT_EQ(writeKey(handle_, kKey, {1, 2, 3, 4, 5}), 1);
    // The rewrite is shorter and names another store. It must leave no tail of the old words, so
    // the read gives {9, 8} and not {9, 8, 3, 4, 5}.
    ASSERT_EQ(writeKey(handle_, kKey, {9, 8}, 4), 1);

    const ReadOutcome outcome = readKey(handle_, kKey, 8);

    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.length, 2);
    EXPECT_EQ(outcome.placed(2), (Words{9, 8}));
}

TEST_F(SimulatedEngine, EmptyKeyReadsBackAsNoWords)
{
    // A null array is accepted here because the length is 0. The key then exists without words, so
    // reading it succeeds, unlike reading a key that was never written.
    ASSERT_EQ(psWrite(handle_, kKey, 0, 0, nullptr), 1);

    const ReadOutcome outcome = readKey(handle_, kKey, 4);

    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.length, 0);
    // An existing empty key gives an empty vector, while a missing key gives nullopt; the optional
    // keeps the two apart.
    EXPECT_EQ(testengine::keyWords(kKey), Words{});
    EXPECT_EQ(teGetLastError(handle_), 0u);
}

TEST_F(SimulatedEngine, NeverWrittenKeyFailsWithNoSuchKey)
{
    // Seeding the neighbouring key shows that the failure comes from the exact key and not from an
    // empty engine.
    testengine::seedKey(kKey, kSeededWords);

    const ReadOutcome outcome = readKey(handle_, kKey + 1, 4);

    EXPECT_EQ(outcome.result, 0);
    // This failure stores a length of 0, whereas a call with invalid arguments leaves the length
    // untouched.
    EXPECT_EQ(outcome.length, 0);
    EXPECT_TRUE(outcome.guardIntact);
    EXPECT_EQ(teGetLastError(handle_), testengine::kErrorNoSuchKey);
    EXPECT_EQ(testengine::keyWords(kKey + 1), std::nullopt);
}

// Capacity

struct CapacityCase {
    std::int32_t capacity;
    // Expected number of words out of the five in the key: the capacity, but not below 0 nor above
    // 5.
    std::size_t placed;
};

void PrintTo(const CapacityCase& c, std::ostream* out)
{
    *out << "capacity " << c.capacity;
}

class SimulatedEngineCapacity : public SimulatedEngine, public ::testing::WithParamInterface<CapacityCase> {};

TEST_P(SimulatedEngineCapacity, PlacesNoMoreThanTheCapacity)
{
    const Words keyWords = {10, 11, 12, 13, 14};
    testengine::seedKey(kKey, keyWords);

    const ReadOutcome outcome = readKey(handle_, kKey, GetParam().capacity);

    // Cutting the words short is not a failure. With capacity 4 the read of five words returns 1
    // and a length of 4, so the length tells how many words were placed and not how many the key
    // holds.
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.length, GetParam().placed);
    EXPECT_EQ(outcome.placed(GetParam().placed), Words(keyWords.begin(), keyWords.begin() + GetParam().placed));
    EXPECT_TRUE(outcome.guardIntact);
}

// The values sit around the two limits: -1, 0 and 1 around no capacity, and 4, 5 and 9 around the
// key's five words.
INSTANTIATE_TEST_SUITE_P(Capacities, SimulatedEngineCapacity,
                         ::testing::Values(CapacityCase{-1, 0}, CapacityCase{0, 0}, CapacityCase{1, 1},
                                           CapacityCase{4, 4}, CapacityCase{5, 5}, CapacityCase{9, 5}));

TEST_F(SimulatedEngine, NullWordsWithNoCapacityIsAllowed)
{
    // Only the capacity of 0 makes the null array acceptable; the same null with capacity 4 is an
    // invalid argument.
    testengine::seedKey(kKey, kSeededWords);
    std::uint16_t length = kUntouchedLength;

    EXPECT_EQ(psRead(handle_, kKey, 0, 0, nullptr, &length), 1);
    EXPECT_EQ(length, 0);
}

// Invalid arguments fail without touching the caller's memory or the key.

struct InvalidCall {
    const char* name;
    // Receives good pointers from the test, and each case replaces just one argument with a bad
    // one, so the failure has a single cause.
    std::function<std::int32_t(std::uint32_t handle, std::uint16_t* words, std::uint16_t* length)> call;
};

void PrintTo(const InvalidCall& c, std::ostream* out)
{
    *out << c.name;
}

class SimulatedEngineInvalidArguments : public SimulatedEngine, public ::testing::WithParamInterface<InvalidCall> {};

TEST_P(SimulatedEngineInvalidArguments, FailWithoutEffect)
{
    // The key exists, so a read that got past the argument check would succeed and overwrite the
    // guards, and a write would replace these words.
    testengine::seedKey(kKey, kSeededWords);
    Words words(4, kGuard);
    std::uint16_t length = kUntouchedLength;

    EXPECT_EQ(GetParam().call(handle_, words.data(), &length), 0);

    EXPECT_EQ(teGetLastError(handle_), testengine::kErrorInvalidArgument);
    EXPECT_EQ(words, Words(4, kGuard));
    EXPECT_EQ(length, kUntouchedLength);
    EXPECT_EQ(testengine::keyWords(kKey), kSeededWords);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SimulatedEngineInvalidArguments,
    ::testing::Values(
        InvalidCall{"ReadWithNullLength",
                    [](std::uint32_t handle, std::uint16_t* words, std::uint16_t*) {
                        return psRead(handle, kKey, 0, 4, words, nullptr);
                    }},
        InvalidCall{"ReadWithNullWords",
                    [](std::uint32_t handle, std::uint16_t*, std::uint16_t* length) {
                        return psRead(handle, kKey, 0, 4, nullptr, length);
                    }},
        InvalidCall{"WriteWithNegativeLength",
                    [](std::uint32_t handle, std::uint16_t* words, std::uint16_t*) {
                        // The array is valid here, which leaves the negative length as the only
                        // reason to fail.
                        return psWrite(handle, kKey, 0, -1, words);
                    }},
        InvalidCall{"WriteWithNullWords",
                    [](std::uint32_t handle, std::uint16_t*, std::uint16_t*) {
                        return psWrite(handle, kKey, 0, 2, nullptr);
                    }}),
    [](const ::testing::TestParamInfo<InvalidCall>& info) { return std::string(info.param.name); });

// Opening

TEST_F(SimulatedEngine, FailedOpensComeFirstThenOpensSucceed)
{
    // The count is used up one open at a time, so the third open below succeeds without further
    // setup.
    testengine::failOpens(2);

    EXPECT_EQ(openEngine(), 0u);
    EXPECT_EQ(openEngine(), 0u);
    const std::uint32_t opened = openEngine();

    EXPECT_NE(opened, 0u);
    EXPECT_NE(opened, handle_);
    EXPECT_EQ(writeKey(opened, kKey, kSeededWords), 1);
    const std::vector<Call> opens = testengine::journal(Operation::Open);
    // The open made by SetUp is entry 0, so the three opens of this test are entries 1 to 3.
    ASSERT_EQ(opens.size(), 4u);
    EXPECT_EQ(opens[1].result, 0);
    EXPECT_EQ(opens[2].result, 0);
    EXPECT_EQ(opens[3].result, opened);
    EXPECT_EQ(opens[3].handle, opened);
}

TEST_F(SimulatedEngine, FailedOpensConsumeNoScriptedHandle)
{
    testengine::failOpens(1);
    testengine::scriptOpen(0x77);

    // The forced failure is decided before the scripted handle is taken, so 0x77 is still waiting
    // for the next open.
    EXPECT_EQ(openEngine(), 0u);
    EXPECT_EQ(openEngine(), 0x77u);
}

TEST_F(SimulatedEngine, ScriptedAllOnesHandleIsOpenUntilClosed)
{
    // Only 0 stands for a failed open. A handle with all bits set must work like any other, even
    // though it would be -1 as a signed number.
    testengine::scriptOpen(0xFFFFFFFF);

    const std::uint32_t opened = openEngine();

    ASSERT_EQ(opened, 0xFFFFFFFFu);
    EXPECT_EQ(writeKey(opened, kKey, kSeededWords), 1);
    EXPECT_EQ(readKey(opened, kKey, 8).placed(kSeededWords.size()), kSeededWords);
    EXPECT_EQ(teGetLastError(opened), 0u);
    EXPECT_EQ(closeTestEngine(opened), 1);
    // The first close ended the handle, so the second one fails, and asking for its last error now
    // reports a bad handle.
    EXPECT_EQ(closeTestEngine(opened), 0);
    EXPECT_EQ(teGetLastError(opened), testengine::kErrorBadHandle);
}

TEST_F(SimulatedEngine, FreshHandlesNeverRepeatAnOpenOne)
{
    // Occupies the number right after handle_, where a plain count would go next, so the following
    // unscripted open has to avoid a handle that is already taken.
    testengine::scriptOpen(handle_ + 1);
    const std::uint32_t scripted = openEngine();
    const std::uint32_t fresh = openEngine();

    ASSERT_EQ(scripted, handle_ + 1);
    EXPECT_NE(fresh, 0u);
    EXPECT_NE(fresh, handle_);
    EXPECT_NE(fresh, scripted);
    // Three successful closes confirm that the handles belong to three separate opens.
    EXPECT_EQ(closeTestEngine(scripted), 1);
    EXPECT_EQ(closeTestEngine(fresh), 1);
    EXPECT_EQ(closeTestEngine(handle_), 1);
}

// Scripted reads

struct ScriptedReadCase {
    const char* name;
    // Its braces hold the result, the words, an optional returned length and the error code, in
    // that order.
    ReadAnswer answer;
    std::int32_t capacity;
    // False leaves the key unwritten, to show that a scripted answer does not need one.
    bool keyExists;
    std::int32_t result;
    // The words that should arrive after the capacity has cut the scripted ones: six words with
    // capacity 3 leave {1, 2, 3}.
    Words placed;
    // Without a length of its own the answer reports the number of words placed. A given length is
    // returned as it is, even when wrong: two words with length 9 report 9.
    std::uint16_t length;
    std::uint32_t lastError;
};

void PrintTo(const ScriptedReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class SimulatedEngineScriptedRead : public SimulatedEngine,
                                    public ::testing::WithParamInterface<ScriptedReadCase> {};

TEST_P(SimulatedEngineScriptedRead, AnswersInPlaceOfTheKey)
{
    const ScriptedReadCase& expected = GetParam();
    if (expected.keyExists)
        testengine::seedKey(kKey, kSeededWords);
    testengine::scriptRead(expected.answer);

    const ReadOutcome outcome = readKey(handle_, kKey, expected.capacity);

    EXPECT_EQ(outcome.result, expected.result);
    EXPECT_EQ(outcome.placed(expected.placed.size()), expected.placed);
    EXPECT_EQ(outcome.length, expected.length);
    EXPECT_TRUE(outcome.guardIntact);
    EXPECT_EQ(teGetLastError(handle_), expected.lastError);
    // Taken right after the read, so the last entry is this call. It must show what the caller
    // received, with the words already cut to the capacity, and not the full script.
    const Call read = testengine::journal(Operation::Read).back();
    EXPECT_EQ(read.words, expected.placed);
    EXPECT_EQ(read.returnedLength, expected.length);
    EXPECT_EQ(read.result, expected.result);
}

// A result other than 1 still places its words: result 2 delivers {9} and also sets the last error
// to 0x17.
INSTANTIATE_TEST_SUITE_P(
    Answers, SimulatedEngineScriptedRead,
    ::testing::Values(
        ScriptedReadCase{"FailureWithErrorCode", {0, {}, std::nullopt, 0x4242}, 4, true, 0, {}, 0, 0x4242},
        ScriptedReadCase{"OtherResultWithWords", {2, {9}, std::nullopt, 0x17}, 4, true, 2, {9}, 1, 0x17},
        ScriptedReadCase{"WordsForAKeyNeverWritten", {1, {7, 8}, std::nullopt, 0}, 4, false, 1, {7, 8}, 2, 0},
        ScriptedReadCase{"ReturnedLengthBeyondTheWords", {1, {1, 2}, 9, 0}, 4, true, 1, {1, 2}, 9, 0},
        ScriptedReadCase{"WordsBeyondTheCapacity", {1, {1, 2, 3, 4, 5, 6}, std::nullopt, 0}, 3, true, 1,
                         {1, 2, 3}, 3, 0},
        ScriptedReadCase{"WordsWithNegativeCapacity", {1, {1, 2}, std::nullopt, 0}, -2, true, 1, {}, 0, 0}),
    [](const ::testing::TestParamInfo<ScriptedReadCase>& info) { return std::string(info.param.name); });

TEST_F(SimulatedEngine, ScriptedReadsAnswerInOrderThenTheKeyAnswers)
{
    // The key holds a value that no script uses, so the third read shows that the queue is empty.
    // The scripted failure uses up its place in the queue just like a success.
    testengine::seedKey(kKey, {5});
    testengine::scriptRead({1, {1}, std::nullopt, 0});
    testengine::scriptRead({0, {}, std::nullopt, 9});

    const ReadOutcome first = readKey(handle_, kKey, 4);
    const ReadOutcome second = readKey(handle_, kKey, 4);
    const ReadOutcome third = readKey(handle_, kKey, 4);

    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(first.placed(1), Words{1});
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(third.result, 1);
    EXPECT_EQ(third.placed(1), Words{5});
}

// Scripted writes and VM-disable flags

struct ScriptedResultCase {
    const char* name;
    Operation operation;
    std::int32_t result;
    std::uint32_t errorCode;
    // Whether the call should change the engine's state: the key's words for a write, the flag for
    // a VM-disable call.
    bool applied;
    std::uint32_t lastError;
};

void PrintTo(const ScriptedResultCase& c, std::ostream* out)
{
    *out << c.name;
}

class SimulatedEngineScriptedResult : public SimulatedEngine,
                                      public ::testing::WithParamInterface<ScriptedResultCase> {
protected:
    // One write of {9, 9} to kKey, or one psWriteVmDisable(true).
    std::int32_t callOnce() const
    {
        // Both calls ask for something the starting state lacks: {9, 9} differs from the seeded
        // words and the flag starts false. So applied() can turn true only through the call.
        return GetParam().operation == Operation::Write ? writeKey(handle_, kKey, {9, 9})
                                                        : psWriteVmDisable(handle_, true);
    }

    bool applied() const
    {
        // keyWords returns an optional, so a missing key compares unequal and counts as not
        // applied.
        return GetParam().operation == Operation::Write ? testengine::keyWords(kKey) == Words{9, 9}
                                                        : testengine::vmDisabled();
    }

    void script() const
    {
        // Must choose the same operation as callOnce, or the script would stay queued and the call
        // would get the default answer.
        if (GetParam().operation == Operation::Write)
            testengine::scriptWrite(GetParam().result, GetParam().errorCode);
        else
            testengine::scriptVmDisable(GetParam().result, GetParam().errorCode);
    }
};

TEST_P(SimulatedEngineScriptedResult, AnswersOneCallThenTheDefaultResumes)
{
    testengine::seedKey(kKey, kSeededWords);
    script();

    // A scripted 1 applies the change and drops its error code, so WriteSucceeds expects last
    // error 0 and not 0x53. The results 0, -1 and 3 change nothing and store their code.
    EXPECT_EQ(callOnce(), GetParam().result);
    EXPECT_EQ(applied(), GetParam().applied);
    EXPECT_EQ(teGetLastError(handle_), GetParam().lastError);

    // The script served one call only, so this one succeeds and takes effect. The error does not
    // clear: after WriteFails it still reads 0x51.
    EXPECT_EQ(callOnce(), 1);
    EXPECT_TRUE(applied());
    EXPECT_EQ(teGetLastError(handle_), GetParam().lastError) << "a success keeps the last error";
}

INSTANTIATE_TEST_SUITE_P(
    Results, SimulatedEngineScriptedResult,
    ::testing::Values(ScriptedResultCase{"WriteFails", Operation::Write, 0, 0x51, false, 0x51},
                      ScriptedResultCase{"WriteFailsNegative", Operation::Write, -1, 0x52, false, 0x52},
                      ScriptedResultCase{"WriteSucceeds", Operation::Write, 1, 0x53, true, 0},
                      ScriptedResultCase{"VmDisableFails", Operation::VmDisable, 0, 0x61, false, 0x61},
                      ScriptedResultCase{"VmDisableOtherResult", Operation::VmDisable, 3, 0x63, false, 0x63},
                      ScriptedResultCase{"VmDisableSucceeds", Operation::VmDisable, 1, 0x62, true, 0}),
    [](const ::testing::TestParamInfo<ScriptedResultCase>& info) { return std::string(info.param.name); });

TEST_F(SimulatedEngine, LastErrorBelongsToItsHandle)
{
    // Opened before the failure, so it could pick up the error if errors were kept for the whole
    // engine.
    const std::uint32_t other = openEngine();
    testengine::scriptWrite(0, 0x51);

    EXPECT_EQ(writeKey(handle_, kKey, kSeededWords), 0);

    EXPECT_EQ(teGetLastError(handle_), 0x51u);
    EXPECT_EQ(teGetLastError(other), 0u);
}

TEST_F(SimulatedEngine, VmFlagIsTheLastAcceptedOne)
{
    EXPECT_FALSE(testengine::vmDisabled());
    ASSERT_EQ(psWriteVmDisable(handle_, true), 1);
    // The rejected call asks for false while the flag is true. If it were applied in spite of its
    // result, the next check would see the flag cleared.
    testengine::scriptVmDisable(0, 0x61);
    ASSERT_EQ(psWriteVmDisable(handle_, false), 0);
    EXPECT_TRUE(testengine::vmDisabled());
    ASSERT_EQ(psWriteVmDisable(handle_, false), 1);
    EXPECT_FALSE(testengine::vmDisabled());
}

// Calls that must leave everything as it was: the caller's array and length,
// the key and the VM flag.
class SimulatedEngineNoEffect : public SimulatedEngine {
protected:
    void SetUp() override
    {
        // Must run before seeding, because its reset erases all keys.
        SimulatedEngine::SetUp();
        testengine::seedKey(kKey, kSeededWords);
    }

    // Reads into the members instead of a fresh buffer, so that expectNothingChanged can see stray
    // writes. Use it for calls that should fail; a successful read would overwrite the guards.
    std::int32_t read(std::uint32_t handle) { return psRead(handle, kKey, 0, 4, words_.data(), &length_); }

    // Compares with the state SetUp left, so a test must not change the seeded key or the VM flag
    // before calling it.
    void expectNothingChanged() const
    {
        EXPECT_EQ(words_, Words(4, kGuard));
        EXPECT_EQ(length_, kUntouchedLength);
        EXPECT_EQ(testengine::keyWords(kKey), kSeededWords);
        EXPECT_FALSE(testengine::vmDisabled());
    }

    Words words_ = Words(4, kGuard);
    std::uint16_t length_ = kUntouchedLength;
};

// Scripted throws

struct ThrowCase {
    const char* name;
    Operation operation;
    // Queues what the throwing call must not consume.
    std::function<void()> arrange;
    // Checks, by a second call of the operation, that the throw changed nothing.
    std::function<void(std::uint32_t handle)> expectUnchanged;
};

void PrintTo(const ThrowCase& c, std::ostream* out)
{
    *out << c.name;
}

class SimulatedEngineThrow : public SimulatedEngineNoEffect, public ::testing::WithParamInterface<ThrowCase> {
protected:
    // The arguments would leave a trace if the call went through: a write of {9} over the seeded
    // words, and true for a flag that is false. An operation without a case here would throw
    // nothing and fail the test.
    void callOperation()
    {
        switch (GetParam().operation) {
        case Operation::Open: openEngine(); break;
        case Operation::Close: closeTestEngine(handle_); break;
        case Operation::Read: read(handle_); break;
        case Operation::Write: writeKey(handle_, kKey, {9}); break;
        case Operation::VmDisable: psWriteVmDisable(handle_, true); break;
        case Operation::LastError: teGetLastError(handle_); break;
        }
    }
};

TEST_P(SimulatedEngineThrow, JournalsTheCallThenThrowsWithoutEffect)
{
    GetParam().arrange();
    // Drops the open made by SetUp, so the journal must hold exactly the one throwing call.
    testengine::clearJournal();
    testengine::scriptThrow(GetParam().operation);

    EXPECT_THROW(callOperation(), ScriptedThrow);

    const std::vector<Call> calls = testengine::journal();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, GetParam().operation);
    // The call is recorded although it never returned, and its result stays 0.
    EXPECT_EQ(calls[0].result, 0);
    // A throwing open has no handle yet, so there is nothing to compare.
    if (GetParam().operation != Operation::Open) {
        EXPECT_EQ(calls[0].handle, handle_);
    }
    expectNothingChanged();
    // Runs last because its second call does take effect; for Close it really closes handle_.
    GetParam().expectUnchanged(handle_);
}

// The queued answers differ from the defaults, so a second call can tell whether they are still
// there: had the throwing open taken 0x55, the next open would return another handle. Close and
// LastError queue nothing; a successful close shows that the handle was still open.
INSTANTIATE_TEST_SUITE_P(
    Operations, SimulatedEngineThrow,
    ::testing::Values(
        ThrowCase{"Open", Operation::Open, [] { testengine::scriptOpen(0x55); },
                  [](std::uint32_t) { EXPECT_EQ(openEngine(), 0x55u); }},
        ThrowCase{"Close", Operation::Close, [] {},
                  [](std::uint32_t handle) { EXPECT_EQ(closeTestEngine(handle), 1); }},
        ThrowCase{"Read", Operation::Read, [] { testengine::scriptRead({1, {0x77}, std::nullopt, 0}); },
                  [](std::uint32_t handle) { EXPECT_EQ(readKey(handle, kKey, 4).placed(1), Words{0x77}); }},
        ThrowCase{"Write", Operation::Write, [] { testengine::scriptWrite(0, 0x51); },
                  [](std::uint32_t handle) { EXPECT_EQ(writeKey(handle, kKey, {9}), 0); }},
        ThrowCase{"VmDisable", Operation::VmDisable, [] { testengine::scriptVmDisable(0, 0x61); },
                  [](std::uint32_t handle) { EXPECT_EQ(psWriteVmDisable(handle, true), 0); }},
        ThrowCase{"LastError", Operation::LastError, [] {},
                  [](std::uint32_t handle) { EXPECT_EQ(teGetLastError(handle), 0u); }}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });

TEST_F(SimulatedEngineNoEffect, ThrowSkipsTheGivenNumberOfCalls)
{
    // Two reads pass, the third throws, and the fourth passes again because the scripted throw is
    // spent.
    testengine::scriptThrow(Operation::Read, 2);

    // The successful reads go through readKey and its own buffer, which leaves the member array
    // untouched for the check after the throw.
    EXPECT_EQ(readKey(handle_, kKey, 4).result, 1);
    EXPECT_EQ(readKey(handle_, kKey, 4).result, 1);
    EXPECT_THROW(read(handle_), ScriptedThrow);
    expectNothingChanged();
    EXPECT_EQ(readKey(handle_, kKey, 4).result, 1);
}

// Handles that are not open

enum class HandleKind { NeverOpened, Closed, Zero };

void PrintTo(HandleKind kind, std::ostream* out)
{
    // In the order of HandleKind, since the enumerator's value is the index.
    static const char* const names[] = {"NeverOpened", "Closed", "Zero"};
    *out << names[static_cast<int>(kind)];
}

class SimulatedEngineNotOpen : public SimulatedEngineNoEffect,
                               public ::testing::WithParamInterface<std::tuple<Operation, HandleKind>> {
protected:
    std::uint32_t notOpenHandle()
    {
        switch (std::get<1>(GetParam())) {
        // Far beyond the few handles a test opens, so it cannot match one by chance.
        case HandleKind::NeverOpened: return handle_ + 100;
        case HandleKind::Closed: {
            // Opens and closes a second handle, because handle_ must stay open for the final check
            // of its own error.
            const std::uint32_t closed = openEngine();
            EXPECT_EQ(closeTestEngine(closed), 1);
            return closed;
        }
        // The value a failed open returns, which a caller might pass on unchecked.
        case HandleKind::Zero: return 0;
        }
        return 0;
    }

    // Returns 64 bits so that signed results and unsigned error codes both fit without changing
    // value. Open takes no handle, so it has no call here and ends in the reported failure.
    std::int64_t callOperation(std::uint32_t handle)
    {
        switch (std::get<0>(GetParam())) {
        case Operation::Open: break;
        case Operation::Close: return closeTestEngine(handle);
        case Operation::Read: return read(handle);
        case Operation::Write: return writeKey(handle, kKey, {9});
        case Operation::VmDisable: return psWriteVmDisable(handle, true);
        case Operation::LastError: return teGetLastError(handle);
        }
        ADD_FAILURE() << "no call for this operation";
        return -1;
    }
};

TEST_P(SimulatedEngineNotOpen, FailsWithBadHandleAndNoEffect)
{
    const std::uint32_t handle = notOpenHandle();
    // teGetLastError returns the error code itself, whereas the other operations report the bad
    // handle with 0.
    const bool asksForError = std::get<0>(GetParam()) == Operation::LastError;

    EXPECT_EQ(callOperation(handle), asksForError ? testengine::kErrorBadHandle : 0);

    EXPECT_EQ(teGetLastError(handle), testengine::kErrorBadHandle);
    expectNothingChanged();
    // A call on a bad handle must not store its error with some other handle that is open.
    EXPECT_EQ(teGetLastError(handle_), 0u) << "the open handle keeps its own error";
}

// Five operations times three kinds of handle give 15 tests. Open is left out because it takes no
// handle.
INSTANTIATE_TEST_SUITE_P(Calls, SimulatedEngineNotOpen,
                         ::testing::Combine(::testing::Values(Operation::Close, Operation::Read, Operation::Write,
                                                              Operation::VmDisable, Operation::LastError),
                                            ::testing::Values(HandleKind::NeverOpened, HandleKind::Closed,
                                                              HandleKind::Zero)),
                         [](const ::testing::TestParamInfo<std::tuple<Operation, HandleKind>>& info) {
                             // Joins both printed names into one such as ReadOnClosed. Test names
                             // must be unique and free of spaces and punctuation, so the names
                             // given by PrintTo have to stay plain words.
                             return ::testing::PrintToString(std::get<0>(info.param)) + "On" +
                                    ::testing::PrintToString(std::get<1>(info.param));
                         });

TEST_F(SimulatedEngineNoEffect, ScriptedAnswerWaitsForACallOnAnOpenHandle)
{
    testengine::scriptRead({1, {0x77}, std::nullopt, 0});

    // The handle is checked before the queue, so this failing read leaves the scripted 0x77 for
    // the next read on an open handle.
    EXPECT_EQ(read(handle_ + 100), 0);

    expectNothingChanged();
    EXPECT_EQ(readKey(handle_, kKey, 4).placed(1), Words{0x77});
}

// The journal

TEST_F(SimulatedEngine, JournalRecordsEveryCallInOrderWithItsArguments)
{
    // Removes the open made by SetUp, so that indexes count from the first call below.
    testengine::clearJournal();
    const Words written = {1, 2, 3};
    Words words(4, kGuard);
    std::uint16_t length = kUntouchedLength;

    // Every argument has a different value, so two fields swapped in the journal would show.
    const std::uint32_t handle = openTestEngine(3, "usb:7", 4, 5000, 250);
    psWrite(handle, 0x10, 2, 3, written.data());
    // The capacity is one less than the key's three words, so the journal must show {1, 2} for
    // this read.
    psRead(handle, 0x10, 1, 2, words.data(), &length);
    // Key 0x11 was never written. The error this leaves is what teGetLastError reports two calls
    // later, since the successful VM-disable call in between does not clear it.
    psRead(handle, 0x11, 6, 4, words.data(), &length);
    psWriteVmDisable(handle, true);
    teGetLastError(handle);
    closeTestEngine(handle);
    // Fails because the handle is closed already, yet it must still be recorded.
    closeTestEngine(handle);

    const std::vector<Call> calls = testengine::journal();
    ASSERT_EQ(calls.size(), 8u);

    EXPECT_EQ(calls[0].operation, Operation::Open);
    EXPECT_EQ(calls[0].device, "usb:7");
    // Holds the numeric arguments of the open without the device name between them, so index 1 is
    // the third parameter.
    EXPECT_EQ(calls[0].openArguments[0], 3);
    EXPECT_EQ(calls[0].openArguments[1], 4);
    EXPECT_EQ(calls[0].openArguments[2], 5000);
    EXPECT_EQ(calls[0].openArguments[3], 250);
    EXPECT_EQ(calls[0].handle, handle);
    EXPECT_EQ(calls[0].result, handle);

    EXPECT_EQ(calls[1].operation, Operation::Write);
    EXPECT_EQ(calls[1].handle, handle);
    EXPECT_EQ(calls[1].key, 0x10);
    EXPECT_EQ(calls[1].store, 2);
    EXPECT_EQ(calls[1].length, 3);
    EXPECT_EQ(calls[1].words, written);
    EXPECT_EQ(calls[1].result, 1);

    EXPECT_EQ(calls[2].operation, Operation::Read);
    EXPECT_EQ(calls[2].key, 0x10);
    EXPECT_EQ(calls[2].store, 1);
    // For a read this is the capacity the caller passed; what came back is in returnedLength. Here
    // both are 2, but the failed read below has 4 and 0.
    EXPECT_EQ(calls[2].length, 2);
    EXPECT_EQ(calls[2].words, (Words{1, 2}));
    EXPECT_EQ(calls[2].returnedLength, 2);
    EXPECT_EQ(calls[2].result, 1);

    EXPECT_EQ(calls[3].operation, Operation::Read);
    EXPECT_EQ(calls[3].key, 0x11);
    EXPECT_EQ(calls[3].store, 6);
    EXPECT_EQ(calls[3].length, 4);
    EXPECT_EQ(calls[3].words, Words{});
    EXPECT_EQ(calls[3].returnedLength, 0);
    EXPECT_EQ(calls[3].result, 0);

    EXPECT_EQ(calls[4].operation, Operation::VmDisable);
    EXPECT_TRUE(calls[4].flag);
    EXPECT_EQ(calls[4].result, 1);

    EXPECT_EQ(calls[5].operation, Operation::LastError);
    // For this operation the journal's result is the error code that was returned.
    EXPECT_EQ(calls[5].result, testengine::kErrorNoSuchKey);

    EXPECT_EQ(calls[6].operation, Operation::Close);
    EXPECT_EQ(calls[6].handle, handle);
    EXPECT_EQ(calls[6].result, 1);
    EXPECT_EQ(calls[7].operation, Operation::Close);
    EXPECT_EQ(calls[7].result, 0);

    // Filtering by operation keeps the order of the calls.
    const std::vector<Call> reads = testengine::journal(Operation::Read);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].key, 0x10);
    EXPECT_EQ(reads[1].key, 0x11);

    testengine::clearJournal();
    EXPECT_TRUE(testengine::journal().empty());
}

TEST_F(SimulatedEngine, ResetForgetsEverything)
{
    testengine::seedKey(kKey, kSeededWords);
    ASSERT_EQ(psWriteVmDisable(handle_, true), 1);
    // From here on each kind of script is queued and left unused. Any that outlived the reset
    // would disturb one of the calls at the end of the test.
    testengine::failOpens(3);
    testengine::scriptOpen(0x99);
    testengine::scriptRead({0, {}, std::nullopt, 7});
    testengine::scriptWrite(0, 7);
    testengine::scriptVmDisable(0, 7);
    for (Operation operation : {Operation::Open, Operation::Close, Operation::Read, Operation::Write,
                                Operation::VmDisable, Operation::LastError})
        testengine::scriptThrow(operation);

    testengine::reset();

    EXPECT_TRUE(testengine::journal().empty());
    EXPECT_EQ(testengine::keyWords(kKey), std::nullopt);
    EXPECT_FALSE(testengine::vmDisabled());
    // Also the first call that would throw if a scripted throw had survived.
    EXPECT_EQ(teGetLastError(handle_ + 1), testengine::kErrorBadHandle);
    // Would return 0 if the forced failures had survived, or 0x99 if the scripted handle had.
    const std::uint32_t handle = openEngine();
    EXPECT_EQ(handle, 1u) << "handles count from 1 again";
    EXPECT_EQ(teGetLastError(handle), 0u);
    // The calls from here to the close each meet a script queued above if the reset missed it: a
    // failing write, a failing read, a rejected flag or a throw.
    EXPECT_EQ(writeKey(handle, kKey, {4}), 1);
    EXPECT_EQ(readKey(handle, kKey, 4).placed(1), Words{4});
    EXPECT_EQ(psWriteVmDisable(handle, true), 1);
    EXPECT_EQ(closeTestEngine(handle), 1);
}

// Threads

// Joins its threads when it goes out of scope.
class ThreadGroup {
public:
    ThreadGroup() = default;
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;
    // Destroying a std::thread that is still joinable ends the program, and the threads use
    // variables of the test by reference, so they must finish before the scope is left.
    ~ThreadGroup() { joinAll(); }

    template <typename Work>
    void start(Work&& work)
    {
        // The thread starts running at once, so whatever the work refers to must exist already and
        // outlive the group.
        threads_.emplace_back(std::forward<Work>(work));
    }

    void joinAll()
    {
        // Joined threads are no longer joinable, so calling this by hand and again from the
        // destructor is harmless.
        for (std::thread& thread : threads_)
            if (thread.joinable())
                thread.join();
    }

private:
    std::vector<std::thread> threads_;
};

TEST_F(SimulatedEngine, ConcurrentWritersAndReadersLoseNothing)
{
    constexpr int kThreads = 8;
    constexpr int kKeysPerThread = 200;
    // An index stays below 200, so the threads' key ranges never overlap. The largest key is 7 *
    // 1000 + 199 = 7199, which fits in 16 bits.
    const auto keyOf = [](int thread, int index) { return static_cast<std::uint16_t>(thread * 1000 + index); };
    // The words name their thread and index, so an answer mixed up with another key is noticed:
    // thread 3, index 5 gives {3, 5, 6}.
    const auto wordsOf = [](int thread, int index) {
        return Words{static_cast<std::uint16_t>(thread), static_cast<std::uint16_t>(index),
                     static_cast<std::uint16_t>(thread ^ index)};
    };
    // Drops the open made by SetUp, which would upset the exact count of calls below.
    testengine::clearJournal();
    // Both vectors have their full size before the threads start, and each thread touches only its
    // own element, so they need no lock.
    std::vector<std::uint32_t> handles(kThreads, 0);
    std::vector<int> mismatches(kThreads, 0);

    {
        // The inner scope joins all threads at its end; the checks after it can then read handles
        // and mismatches without a race.
        ThreadGroup threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            // The loop variable changes while threads run, so it is captured by value; the rest is
            // captured by reference and outlives the group.
            threads.start([&, thread] {
                const std::uint32_t handle = openEngine();
                handles[thread] = handle;
                for (int index = 0; index < kKeysPerThread; ++index) {
                    const Words words = wordsOf(thread, index);
                    if (writeKey(handle, keyOf(thread, index), words, static_cast<std::uint16_t>(thread)) != 1)
                        ++mismatches[thread];
                    // Reads back at once, while other threads write their own keys, so a write
                    // that was lost or torn by them shows here.
                    const ReadOutcome outcome = readKey(handle, keyOf(thread, index), 4);
                    if (outcome.result != 1 || outcome.placed(words.size()) != words)
                        ++mismatches[thread];
                }
            });
        }
    }

    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
    // A set drops duplicates, so a size of 8 means that no two concurrent opens got the same
    // handle.
    EXPECT_EQ(std::set<std::uint32_t>(handles.begin(), handles.end()).size(), std::size_t{kThreads});
    for (int thread = 0; thread < kThreads; ++thread)
        for (int index = 0; index < kKeysPerThread; ++index)
            EXPECT_EQ(testengine::keyWords(keyOf(thread, index)), wordsOf(thread, index));

    const std::vector<Call> calls = testengine::journal();
    // Each thread makes one open, 200 writes and 200 reads: 8 * (1 + 400) = 3208 entries, and a
    // lost or doubled entry changes the count.
    ASSERT_EQ(calls.size(), std::size_t{kThreads * (1 + 2 * kKeysPerThread)});
    // Calls of different threads may interleave in any way, so the order is checked only within
    // one thread's calls, picked out by its handle.
    for (int thread = 0; thread < kThreads; ++thread) {
        std::vector<Call> own;
        for (const Call& call : calls)
            if (call.handle == handles[thread])
                own.push_back(call);
        ASSERT_EQ(own.size(), std::size_t{1 + 2 * kKeysPerThread});
        EXPECT_EQ(own[0].operation, Operation::Open);
        for (int index = 0; index < kKeysPerThread; ++index) {
            // Entry 0 is the open, then writes and reads alternate: index 0 uses entries 1 and 2,
            // and index 199 uses 399 and 400.
            EXPECT_EQ(own[1 + 2 * index].operation, Operation::Write);
            EXPECT_EQ(own[1 + 2 * index].key, keyOf(thread, index));
            EXPECT_EQ(own[2 + 2 * index].operation, Operation::Read);
            EXPECT_EQ(own[2 + 2 * index].key, keyOf(thread, index));
        }
    }
}

// The built library

TEST(TestEngineLibrary, SonameIsUnversioned)
{
    // The quotes keep a path with spaces in one piece for the shell.
    const std::vector<std::string> dynamic =
        testsupport::commandLines(std::string("readelf -d '") + TESTENGINE_LIBRARY_FILE + "'");
    // Tells a readelf that gave no output apart from a library without a soname, which would fail
    // below with a misleading message.
    ASSERT_FALSE(dynamic.empty()) << "readelf read nothing from " << TESTENGINE_LIBRARY_FILE;

    std::vector<std::string> sonames;
    // readelf prints the name in square brackets at the end of the SONAME line; the text from the
    // bracket on is kept.
    for (const std::string& line : dynamic)
        if (line.find("(SONAME)") != std::string::npos)
            sonames.push_back(line.substr(line.find('[')));
    // Comparing the whole list rejects a missing or second entry as well as a version suffix such
    // as [libTestEngine.so.1].
    EXPECT_EQ(sonames, std::vector<std::string>{"[libTestEngine.so]"});
}

// The library's own names are its strong symbols and whatever names the
// simulator's namespace; weak instances of standard templates are not.
bool isOwnName(const testsupport::DynamicSymbol& symbol)
{
    // The namespace is looked for anywhere in the name, so a standard template instantiated with a
    // simulator type counts as the library's own even when it is weak.
    return symbol.demangled.find("testengine") != std::string::npos || testsupport::isStrongSymbol(symbol);
}

TEST(TestEngineLibrary, ExportsTheEngineAndItsControlOnly)
{
    // The C functions appear by bare name, the control functions with their parameter list, and
    // ScriptedThrow with its type information, vtable and destructor, which users need to catch it
    // across the library border. regex_match must cover the whole name, so a longer name that
    // merely starts with psRead does not pass.
    static const std::regex boundary(
        "(openTestEngine|closeTestEngine|psRead|psWrite|psWriteVmDisable|teGetLastError)"
        "|testengine::(reset|seedKey|keyWords|vmDisabled|failOpens|scriptOpen|scriptRead|scriptWrite"
        "|scriptVmDisable|scriptThrow|journal|clearJournal)\\(.*"
        "|(typeinfo for |typeinfo name for |vtable for )?testengine::ScriptedThrow(::~ScriptedThrow\\(\\))?");
    const std::vector<testsupport::DynamicSymbol> symbols = testsupport::definedDynamicSymbols(TESTENGINE_LIBRARY_FILE);
    // Without symbols the loop below would check nothing.
    ASSERT_FALSE(symbols.empty()) << "nm found no symbols in " << TESTENGINE_LIBRARY_FILE;

    std::set<std::string> exportedCode;
    for (const testsupport::DynamicSymbol& symbol : symbols) {
        if (testsupport::isToolchainSymbol(symbol) || !isOwnName(symbol))
            continue;
        EXPECT_TRUE(std::regex_match(symbol.demangled, boundary)) << "exported beyond the boundary: " << symbol.demangled;
        // nm marks global code with T. Cutting at the parenthesis removes the parameters; a C name
        // has none and is kept whole.
        if (symbol.type == "T")
            exportedCode.insert(symbol.demangled.substr(0, symbol.demangled.find('(')));
    }
    // The pattern only limits what may be exported. This loop asks the reverse, that each expected
    // function is really there, so a new control function must be added to both lists.
    for (const char* name : {"openTestEngine", "closeTestEngine", "psRead", "psWrite", "psWriteVmDisable",
                             "teGetLastError", "testengine::reset", "testengine::seedKey", "testengine::keyWords",
                             "testengine::vmDisabled", "testengine::failOpens", "testengine::scriptOpen",
                             "testengine::scriptRead", "testengine::scriptWrite", "testengine::scriptVmDisable",
                             "testengine::scriptThrow", "testengine::journal", "testengine::clearJournal"})
        EXPECT_EQ(exportedCode.count(name), 1u) << "not exported: " << name;
}

}  // namespace
