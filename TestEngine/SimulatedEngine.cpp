/*
 * Answers the extern "C" engine calls from memory, so that callers can run without a device. A
 * call is first described in a Call record, then one locked step checks for a scripted throw,
 * checks the handle and arguments where the operation needs them, works out the answer and
 * journals it. Scripted answers are used up in the order they were queued; without one, the key
 * map and the open handles decide. The control functions change the same state under the same
 * mutex, which is not recursive, so code running inside withEngine must not call them or the
 * engine calls.
 */
#include "SimulatedEngine.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace testengine {

ScriptedThrow::~ScriptedThrow() = default;

namespace {

// Sizes the array that is indexed by an operation's value, so LastError must stay the highest
// enumerator; one placed after it would index past the end.
constexpr std::size_t kOperationCount = static_cast<std::size_t>(Operation::LastError) + 1;

struct ScriptedResult {
    std::int32_t result;
    std::uint32_t errorCode;
};

// Calls of one operation are numbered from 1 since the last reset; a scripted
// throw names the number of the call that throws.
struct ThrowSchedule {
    // Restarts only with reset(); clearing the journal leaves the numbering as it is.
    std::uint64_t callsSeen = 0;
    // Being a set, it merges two scripts that name the same call into one throw.
    std::set<std::uint64_t> throwingCalls;
};

struct EngineState {
    // Looked up by key alone: the store argument is journaled but does not separate the entries,
    // so writes to two stores replace each other.
    std::map<std::uint16_t, std::vector<std::uint16_t>> keys;
    // A handle is open exactly while it has an entry here. Recording an error for a closed handle
    // would therefore open it, which is why callers test isOpen first.
    std::map<std::uint32_t, std::uint32_t> lastErrorByOpenHandle;
    std::uint32_t nextFreshHandle = 1;
    int pendingOpenFailures = 0;
    bool vmDisabled = false;
    std::deque<std::uint32_t> scriptedOpens;
    std::deque<ReadAnswer> scriptedReads;
    std::deque<ScriptedResult> scriptedWrites;
    std::deque<ScriptedResult> scriptedVmDisables;
    std::array<ThrowSchedule, kOperationCount> throws;
    std::vector<Call> journal;
};

std::mutex& engineMutex()
{
    // Made on first use, so another static object's constructor can already call the engine.
    static std::mutex mutex;
    return mutex;
}

EngineState& engineState()
{
    static EngineState state;
    return state;
}

// Runs action on the engine's state under its mutex.
template <typename Action>
auto withEngine(Action&& action)
{
    std::lock_guard<std::mutex> lock(engineMutex());
    // The plain auto return type drops references, so a result is copied out before the lock is
    // released.
    return action(engineState());
}

const char* operationName(Operation operation)
{
    switch (operation) {
    case Operation::Open: return "openTestEngine";
    case Operation::Close: return "closeTestEngine";
    case Operation::Read: return "psRead";
    case Operation::Write: return "psWrite";
    case Operation::VmDisable: return "psWriteVmDisable";
    case Operation::LastError: return "teGetLastError";
    }
    return "unknown operation";
}

// Counts the call; when it is a scripted throw, journals it and throws.
void throwIfScripted(EngineState& state, const Call& call)
{
    ThrowSchedule& schedule = state.throws[static_cast<std::size_t>(call.operation)];
    // Counted before the lookup, so the first call is number 1. The erase both tests for a
    // scripted throw and uses it up.
    ++schedule.callsSeen;
    if (schedule.throwingCalls.erase(schedule.callsSeen) == 0)
        return;
    // Journaled before the throw, so a test still finds the call and its arguments, with result 0.
    Call thrown = call;
    thrown.result = 0;
    state.journal.push_back(std::move(thrown));
    throw ScriptedThrow(std::string("scripted throw in ") + operationName(call.operation));
}

template <typename Result>
Result journaled(EngineState& state, Call& call, Result result)
{
    // The 64-bit field holds both unsigned handles and signed results without changing their
    // value. The caller's answer is worked out before this body runs, so words and lengths it put
    // into call are journaled too.
    call.result = static_cast<std::int64_t>(result);
    state.journal.push_back(call);
    return result;
}

bool isOpen(const EngineState& state, std::uint32_t handle)
{
    return state.lastErrorByOpenHandle.count(handle) != 0;
}

// Gives the plain failure result, 0, and keeps the code for teGetLastError; handle must be open.
std::int32_t failure(EngineState& state, std::uint32_t handle, std::uint32_t errorCode)
{
    state.lastErrorByOpenHandle[handle] = errorCode;
    return 0;
}

template <typename Item>
std::optional<Item> takeFront(std::deque<Item>& queue)
{
    // An empty queue means nothing is scripted, and the caller falls back to its normal answer.
    if (queue.empty())
        return std::nullopt;
    Item item = std::move(queue.front());
    queue.pop_front();
    return item;
}

std::uint32_t freshHandle(EngineState& state)
{
    // Skips 0, which means a failed open, and handles still in use. If a script opened handle 1
    // first, the next fresh one is 2 and the counter moves on to 3.
    while (state.nextFreshHandle == 0 || isOpen(state, state.nextFreshHandle))
        ++state.nextFreshHandle;
    return state.nextFreshHandle++;
}

std::uint32_t openHandle(EngineState& state)
{
    // Pending failures come before scripted handles, which stay queued until the failures are used
    // up.
    if (state.pendingOpenFailures > 0) {
        --state.pendingOpenFailures;
        return 0;
    }
    const std::optional<std::uint32_t> scripted = takeFront(state.scriptedOpens);
    const std::uint32_t handle = scripted ? *scripted : freshHandle(state);
    // A scripted 0 is a failed open and gets no entry. Scripting a handle that is already open
    // just resets its last error.
    if (handle != 0)
        state.lastErrorByOpenHandle[handle] = 0;
    return handle;
}

// Copies as many of source as the caller's array takes; returns what was placed.
std::vector<std::uint16_t> place(const std::vector<std::uint16_t>& source, std::int32_t capacity,
                                 std::uint16_t* words)
{
    const std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
    // The 16-bit limit keeps the count representable in the returned length. With room for 4 and 6
    // source words, 4 are placed; a zero or negative capacity places none and leaves words
    // untouched, so it may be null then.
    const std::size_t count =
        std::min({room, source.size(), static_cast<std::size_t>(std::numeric_limits<std::uint16_t>::max())});
    std::vector<std::uint16_t> placed(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(count));
    std::copy(placed.begin(), placed.end(), words);
    return placed;
}

std::int32_t answerRead(EngineState& state, Call& call, std::uint16_t* words, std::uint16_t* length)
{
    // A scripted answer applies to the next valid read whatever its key, and the key map is not
    // consulted. Its words are delivered even when its result is a failure.
    if (std::optional<ReadAnswer> answer = takeFront(state.scriptedReads)) {
        call.words = place(answer->words, call.length, words);
        // A script may report a length that differs from the words placed; otherwise the two
        // agree.
        call.returnedLength = answer->returnedLength.value_or(static_cast<std::uint16_t>(call.words.size()));
        *length = call.returnedLength;
        // Only 1 counts as success, and success leaves an earlier error code in place.
        if (answer->result != 1)
            state.lastErrorByOpenHandle[call.handle] = answer->errorCode;
        return answer->result;
    }
    const auto key = state.keys.find(call.key);
    if (key == state.keys.end()) {
        *length = 0;
        return failure(state, call.handle, kErrorNoSuchKey);
    }
    // A key longer than the capacity is cut, and the read still succeeds with the shortened
    // length.
    call.words = place(key->second, call.length, words);
    call.returnedLength = static_cast<std::uint16_t>(call.words.size());
    *length = call.returnedLength;
    return 1;
}

std::int32_t answerWrite(EngineState& state, const Call& call)
{
    if (std::optional<ScriptedResult> scripted = takeFront(state.scriptedWrites)) {
        // A scripted 1 uses up its queue entry and then stores the words as usual; another result
        // leaves the key unchanged.
        if (scripted->result != 1) {
            state.lastErrorByOpenHandle[call.handle] = scripted->errorCode;
            return scripted->result;
        }
    }
    state.keys[call.key] = call.words;
    return 1;
}

std::int32_t answerVmDisable(EngineState& state, const Call& call)
{
    if (std::optional<ScriptedResult> scripted = takeFront(state.scriptedVmDisables)) {
        // As with writes, a scripted failure leaves the flag alone and a scripted success goes on
        // to set it.
        if (scripted->result != 1) {
            state.lastErrorByOpenHandle[call.handle] = scripted->errorCode;
            return scripted->result;
        }
    }
    state.vmDisabled = call.flag;
    return 1;
}

Call callOf(Operation operation, std::uint32_t handle)
{
    Call call{};
    call.operation = operation;
    call.handle = handle;
    return call;
}

}  // namespace

void reset()
{
    // Drops keys, open handles, scripts, counts and journal together. Fresh handles start at 1
    // again, so a handle kept from before may match a new one.
    withEngine([](EngineState& state) { state = EngineState{}; });
}

void seedKey(std::uint16_t key, std::vector<std::uint16_t> words)
{
    // Bypasses the journal, the call counts and the scripted writes, unlike psWrite.
    withEngine([&](EngineState& state) { state.keys[key] = std::move(words); });
}

std::optional<std::vector<std::uint16_t>> keyWords(std::uint16_t key)
{
    return withEngine([&](EngineState& state) -> std::optional<std::vector<std::uint16_t>> {
        const auto found = state.keys.find(key);
        if (found == state.keys.end())
            return std::nullopt;
        return found->second;
    });
}

bool vmDisabled()
{
    return withEngine([](EngineState& state) { return state.vmDisabled; });
}

void failOpens(int count)
{
    // Replaces the number of failures still pending instead of adding to it; a negative count
    // clears it.
    withEngine([&](EngineState& state) { state.pendingOpenFailures = std::max(count, 0); });
}

void scriptOpen(std::uint32_t handle)
{
    withEngine([&](EngineState& state) { state.scriptedOpens.push_back(handle); });
}

void scriptRead(ReadAnswer answer)
{
    withEngine([&](EngineState& state) { state.scriptedReads.push_back(std::move(answer)); });
}

void scriptWrite(std::int32_t result, std::uint32_t errorCode)
{
    withEngine([&](EngineState& state) { state.scriptedWrites.push_back({result, errorCode}); });
}

void scriptVmDisable(std::int32_t result, std::uint32_t errorCode)
{
    withEngine([&](EngineState& state) { state.scriptedVmDisables.push_back({result, errorCode}); });
}

void scriptThrow(Operation operation, int skip)
{
    withEngine([&](EngineState& state) {
        ThrowSchedule& schedule = state.throws[static_cast<std::size_t>(operation)];
        // Counted from the calls already seen: after 3 calls, a skip of 2 names call 6, so calls 4
        // and 5 go through. A negative skip acts as 0.
        schedule.throwingCalls.insert(schedule.callsSeen + static_cast<std::uint64_t>(std::max(skip, 0)) + 1);
    });
}

std::vector<Call> journal()
{
    return withEngine([](EngineState& state) { return state.journal; });
}

std::vector<Call> journal(Operation operation)
{
    return withEngine([&](EngineState& state) {
        std::vector<Call> calls;
        std::copy_if(state.journal.begin(), state.journal.end(), std::back_inserter(calls),
                     [&](const Call& call) { return call.operation == operation; });
        return calls;
    });
}

void clearJournal()
{
    // Removes the recorded calls only; keys, handles, scripts and call counts carry on.
    withEngine([](EngineState& state) { state.journal.clear(); });
}

}  // namespace testengine

using testengine::Call;
using testengine::EngineState;
using testengine::Operation;

extern "C" {

uint32_t openTestEngine(int32_t transport, const char* device, int32_t option, int32_t timeout,
                        int32_t retryTimeout)
{
    Call call = testengine::callOf(Operation::Open, 0);
    call.device = device != nullptr ? device : "";
    call.openArguments[0] = transport;
    call.openArguments[1] = option;
    call.openArguments[2] = timeout;
    call.openArguments[3] = retryTimeout;
    return testengine::withEngine([&](EngineState& state) {
        testengine::throwIfScripted(state, call);
        // The new handle is stored in the record as well as in its result, so later calls can be
        // matched to their open; a failed open shows 0.
        call.handle = testengine::openHandle(state);
        return testengine::journaled(state, call, call.handle);
    });
}

int32_t closeTestEngine(uint32_t handle)
{
    Call call = testengine::callOf(Operation::Close, handle);
    return testengine::withEngine([&](EngineState& state) {
        testengine::throwIfScripted(state, call);
        // Erasing the entry closes the handle and forgets its last error, while the keys stay for
        // the next open. Closing a handle that is not open gives 0.
        const bool closed = state.lastErrorByOpenHandle.erase(handle) != 0;
        return testengine::journaled(state, call, closed ? std::int32_t{1} : std::int32_t{0});
    });
}

int32_t psRead(uint32_t handle, uint16_t key, uint16_t store, int32_t capacity, uint16_t* words, uint16_t* length)
{
    Call call = testengine::callOf(Operation::Read, handle);
    call.key = key;
    call.store = store;
    call.length = capacity;
    return testengine::withEngine([&](EngineState& state) {
        testengine::throwIfScripted(state, call);
        // A closed handle gets 0 with no error recorded, leaves *length unwritten and uses up no
        // scripted answer.
        if (!testengine::isOpen(state, handle))
            return testengine::journaled(state, call, std::int32_t{0});
        // Tested before answerRead, which writes *length unconditionally; a rejected call leaves
        // the scripted reads queued.
        if (length == nullptr || (capacity > 0 && words == nullptr))
            return testengine::journaled(
                state, call, testengine::failure(state, handle, testengine::kErrorInvalidArgument));
        return testengine::journaled(state, call, testengine::answerRead(state, call, words, length));
    });
}

int32_t psWrite(uint32_t handle, uint16_t key, uint16_t store, int32_t length, const uint16_t* words)
{
    Call call = testengine::callOf(Operation::Write, handle);
    call.key = key;
    call.store = store;
    call.length = length;
    // Zero words may come with a null pointer and store an empty key; a negative length, or a null
    // pointer with a positive one, is refused.
    const bool validWords = length == 0 || (length > 0 && words != nullptr);
    // Copied here so that the journal and the key map own their words and do not depend on the
    // caller's array afterwards.
    if (length > 0 && words != nullptr)
        call.words.assign(words, words + length);
    return testengine::withEngine([&](EngineState& state) {
        testengine::throwIfScripted(state, call);
        if (!testengine::isOpen(state, handle))
            return testengine::journaled(state, call, std::int32_t{0});
        if (!validWords)
            return testengine::journaled(
                state, call, testengine::failure(state, handle, testengine::kErrorInvalidArgument));
        return testengine::journaled(state, call, testengine::answerWrite(state, call));
    });
}

int32_t psWriteVmDisable(uint32_t handle, bool disable)
{
    Call call = testengine::callOf(Operation::VmDisable, handle);
    call.flag = disable;
    return testengine::withEngine([&](EngineState& state) {
        testengine::throwIfScripted(state, call);
        // As in psRead, this test comes before the script queue, so a call on a closed handle
        // leaves the scripted result for the next valid one.
        if (!testengine::isOpen(state, handle))
            return testengine::journaled(state, call, std::int32_t{0});
        return testengine::journaled(state, call, testengine::answerVmDisable(state, call));
    });
}

uint32_t teGetLastError(uint32_t handle)
{
    Call call = testengine::callOf(Operation::LastError, handle);
    return testengine::withEngine([&](EngineState& state) {
        testengine::throwIfScripted(state, call);
        // Reading the code does not clear it, so repeated calls give the same answer until another
        // failure, a reopening or a close.
        const auto found = state.lastErrorByOpenHandle.find(handle);
        const std::uint32_t code =
            found != state.lastErrorByOpenHandle.end() ? found->second : testengine::kErrorBadHandle;
        return testengine::journaled(state, call, code);
    });
}

}  // extern "C"
