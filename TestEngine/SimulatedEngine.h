#ifndef KETTLEWORKS_SIMULATEDENGINE_H
#define KETTLEWORKS_SIMULATEDENGINE_H

// A simulated test engine: libTestEngine.so defines the six functions of
// TestEngine.h over an in-memory chip, and this control interface lets tests
// and example hosts seed keys, script answers and read back every call.
//
// Without scripts the engine behaves like this:
// - openTestEngine returns a fresh non-zero handle (counting up from 1,
//   skipping handles that are open), remembered as open. Any device name and
//   arguments are accepted.
// - closeTestEngine forgets the handle and returns 1; 0 for a handle that is
//   not open.
// - psRead of a key that has words places min(capacity, number of words) of
//   them into words (a negative capacity counts as 0, and at most 65535 are
//   placed, as *length has 16 bits), sets *length to the number placed and
//   returns 1. A key that was never written or seeded gets
//   *length = 0, result 0 and the error kErrorNoSuchKey. It never writes
//   beyond capacity words. A null length, or null words with capacity > 0,
//   fails with kErrorInvalidArgument and writes nothing.
// - psWrite stores words[0..length) as the key's words; length 0 stores an
//   empty key, which reads back as 0 words with result 1. A negative length,
//   or null words with length > 0, fails with kErrorInvalidArgument.
// - The chip keeps ONE set of keys: a key written in any store reads back from
//   any store. The store number is only journaled.
// - psWriteVmDisable returns 1 and remembers the flag (see vmDisabled).
// - teGetLastError returns the error code of the handle's last failed call
//   (0 when none); successful calls leave it as it is. A call on a handle that
//   is not open fails without effect, and teGetLastError of such a handle
//   returns kErrorBadHandle.
//
// Checks come in this order: a scripted throw, then the handle, then the
// arguments, then a scripted answer, then the default behaviour. So a
// scripted answer is consumed only by a call on an open handle with valid
// arguments, and applies whether or not the key exists.
//
// Every call is journaled in call order with its arguments as passed and the
// result it returned. All state sits behind one mutex; nothing depends on
// clocks or randomness.

#include "TestEngine.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(_WIN32)
#  if defined(TESTENGINE_BUILDING)
#    define TESTENGINE_CONTROL_API __declspec(dllexport)
#  else
#    define TESTENGINE_CONTROL_API __declspec(dllimport)
#  endif
#else
#  define TESTENGINE_CONTROL_API __attribute__((visibility("default")))
#endif

namespace testengine {

// Last-error codes of the default behaviour.
inline constexpr std::uint32_t kErrorBadHandle = 0x01;
inline constexpr std::uint32_t kErrorInvalidArgument = 0x02;
inline constexpr std::uint32_t kErrorNoSuchKey = 0x03;

enum class Operation { Open, Close, Read, Write, VmDisable, LastError };

// One journal entry.
struct Call {
    Operation operation;
    std::uint32_t handle = 0;           // the handle passed in; for Open, the handle returned (0 on failure)
    std::uint16_t key = 0;
    std::uint16_t store = 0;
    std::int32_t length = 0;            // Read: the capacity passed; Write: the length passed
    std::vector<std::uint16_t> words;   // Write: the words passed; Read: the words placed into the caller's array
    std::uint16_t returnedLength = 0;   // Read: the value *length was set to
    bool flag = false;                  // VmDisable: the flag passed
    std::string device;                 // Open: the device name passed (empty for a null name)
    std::int32_t openArguments[4] = {}; // Open: transport, option, timeout, retryTimeout
    std::int64_t result = 0;            // what the call returned (Open: the handle; LastError: the code)
};

// A scripted answer to one psRead.
struct ReadAnswer {
    std::int32_t result = 1;
    std::vector<std::uint16_t> words;            // placed into the caller's array, never more than the capacity
    std::optional<std::uint16_t> returnedLength; // default: the number of words placed
    std::uint32_t errorCode = 0;                 // the handle's last error when result != 1
};

// What a scripted throw throws out of the engine's C functions.
class TESTENGINE_CONTROL_API ScriptedThrow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~ScriptedThrow() override;
};

// Every function here is safe to call from several threads at once.

// Forgets keys, scripts, the journal, open handles, pending open failures and
// the VM flag; handles count from 1 again.
TESTENGINE_CONTROL_API void reset();

TESTENGINE_CONTROL_API void seedKey(std::uint16_t key, std::vector<std::uint16_t> words);
// The key's words; nullopt for a key never written or seeded.
TESTENGINE_CONTROL_API std::optional<std::vector<std::uint16_t>> keyWords(std::uint16_t key);
// The last flag a successful psWriteVmDisable accepted; false after reset.
TESTENGINE_CONTROL_API bool vmDisabled();

// The next count openTestEngine calls return 0; replaces an earlier count
// (0 cancels, a negative count counts as 0). Failed opens consume no
// scripted handle.
TESTENGINE_CONTROL_API void failOpens(int count);
// Queued: the next successful opens return these values in order. A scripted
// 0 makes that open fail.
TESTENGINE_CONTROL_API void scriptOpen(std::uint32_t handle);
// Queued: each answers one psRead, in order.
TESTENGINE_CONTROL_API void scriptRead(ReadAnswer answer);
// Queued, one psWrite each; a result other than 1 stores nothing and sets the
// handle's last error to errorCode.
TESTENGINE_CONTROL_API void scriptWrite(std::int32_t result, std::uint32_t errorCode = 0);
// Queued, one psWriteVmDisable each; a result other than 1 leaves the flag
// and sets the handle's last error to errorCode.
TESTENGINE_CONTROL_API void scriptVmDisable(std::int32_t result, std::uint32_t errorCode = 0);
// The (skip+1)-th next call of that operation, counting every call, is
// journaled with result 0 and then throws ScriptedThrow, without other effect.
// A negative skip counts as 0; scripting the same call twice throws once.
TESTENGINE_CONTROL_API void scriptThrow(Operation operation, int skip = 0);

TESTENGINE_CONTROL_API std::vector<Call> journal();
TESTENGINE_CONTROL_API std::vector<Call> journal(Operation operation);
TESTENGINE_CONTROL_API void clearJournal();

}  // namespace testengine

#endif
