#ifndef KETTLEWORKS_PSKEYSTORE_H
#define KETTLEWORKS_PSKEYSTORE_H

// The device code's access to the chip: the test-engine connection, the
// write of a key's words, the virtual-machine-disable flag and the Key List
// mapping of shadowed keys. Every step is logged through the LogWriter
// functions.

#include "KettleworkParams.h"

#include <cstdint>

namespace PSKeyStore {

// The store of an ordinary write.
constexpr std::uint16_t kWriteStore = 0x80;

// A handle on "\\.\DEV0", or 0 when none of the attempts opened the engine.
// When the record of the open throws, the handle is closed before the
// exception leaves.
std::uint32_t OpenTestEngine();

void CloseTestEngine(std::uint32_t handle);

// The duty to close one open handle through CloseTestEngine, exactly once. The
// normal path closes it explicitly, so that a failure there reaches the
// caller; an owner that goes away still holding it closes it on the way out,
// and swallows a failure of that close, as another exception is already
// leaving.
class EngineSession {
public:
    // Owns handle; 0 owns nothing.
    explicit EngineSession(std::uint32_t handle) noexcept : handle_(handle) {}
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;
    ~EngineSession();

    bool isOpen() const { return handle_ != 0; }
    std::uint32_t handle() const { return handle_; }

    void close();
    // Hands the handle on, still open, to another owner.
    std::uint32_t release() noexcept;

private:
    std::uint32_t handle_;
};

// 0 when psWrite took the words, else -1.
std::int32_t WriteKeyData(const std::uint16_t* data, std::uint32_t handle, std::uint16_t store, std::uint16_t key,
                          std::int32_t length);

// 0 when the chip took the flag, else -1.
std::int32_t WriteVMDisable(std::uint32_t handle, bool disable);

// The key that entry i of Key List keyListIndex stands for, where entry i is
// the first that holds baseAddress; -1 when the list cannot be read or does
// not hold it.
std::int32_t MapKeyAddress(std::uint32_t handle, std::uint16_t baseAddress, std::int32_t keyListIndex);

// Writes the record's value to its PS key: 0 when written, else -1. A bit
// field is read from the device and only its bits are changed.
std::int32_t WritePStoreKey(const KettleworkParams* record, std::uint32_t handle, std::int32_t keyListIndex);

// Reads the record's PS key into its value field: 0 when read; -1 with value
// unchanged otherwise. No field but value changes.
std::int32_t ReadPStoreKey(KettleworkParams* record, std::uint32_t handle, std::int32_t keyListIndex);

}  // namespace PSKeyStore

#endif
