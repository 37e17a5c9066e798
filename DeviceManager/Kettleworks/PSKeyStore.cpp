// Every record of the device's key operations names this file and the line
// of its logging statement.

#include "PSKeyStore.h"

#include "DeviceLog.h"
#include "TestEngine.h"
#include "WideText.h"

#include <algorithm>
#include <vector>

namespace PSKeyStore {
namespace {

const char kDevice[] = "\\\\.\\CSR0";
constexpr std::int32_t kTransport = 2;
constexpr std::int32_t kOption = 0;
constexpr std::int32_t kTimeout = 1000;
constexpr std::int32_t kRetryTimeout = 1000;

}  // namespace

std::uint32_t OpenTestEngine()
{
    std::uint32_t handle = 0;
    for (int attempt = 0; attempt < kOpenAttempts && handle == 0; ++attempt) {
        handle = openTestEngine(kTransport, kDevice, kOption, kTimeout, kRetryTimeout);
        if (handle == 0)
            DEBUG_RECORD("\t\tFailed openTestEngine for device: \\\\.\\CSR0 ...try again");
    }
    if (handle != 0) {
        DEBUG_RECORD("\t\tSucceeded in opening engine for device: \\\\.\\CSR0");
        return handle;
    }
    ERROR_RECORD("\t\tFailed openTestEngine for device: \\\\.\\CSR0");
    return 0;
}

void CloseTestEngine(std::uint32_t handle)
{
    DEBUG_RECORD("\tCalling PSKeyStore::CloseTestEngine");
    closeTestEngine(handle);
}

std::int32_t WriteKeyData(const std::uint16_t* data, std::uint32_t handle, std::uint16_t store, std::uint16_t key,
                          std::int32_t length)
{
    DEBUG_RECORD(FormatMessage(L"\tcalling TestEngine psWrite: address:0x%x", key));
    if (psWrite(handle, key, store, length, data) == 1) {
        DEBUG_RECORD("\tSucceeded: TestEngine psWrite()");
        return 0;
    }
    const std::uint32_t error = teGetLastError(handle);
    ERROR_RECORD(FormatMessage(L"\tFailed: TestEngine psWrite() - TE Error:%d", error));
    return -1;
}

std::int32_t WriteVMDisable(std::uint32_t handle, bool disable)
{
    DEBUG_RECORD(FormatMessage(L"\tWriteVMDisable: %d", disable ? 1 : 0));
    if (psWriteVmDisable(handle, disable) == 1)
        return 0;
    const std::uint32_t error = teGetLastError(handle);
    ERROR_RECORD(FormatMessage(L"\tFailed: TestEngine psWriteVmDisable() - TE Error:%d", error));
    return -1;
}

std::int32_t MapKeyAddress(std::uint32_t handle, std::uint16_t baseAddress, std::int32_t keyListIndex)
{
    // Key numbers are 16 bits: both keys are taken modulo 65536.
    const std::uint32_t list = static_cast<std::uint32_t>(keyListIndex);
    const auto listKey = static_cast<std::uint16_t>(kKeyListBaseKey + list);

    std::vector<std::uint16_t> entries(kKeyListEntries);
    std::uint16_t returned = 0;
    if (psRead(handle, listKey, kReadStore, kKeyListEntries, entries.data(), &returned) != 1) {
        const std::uint32_t error = teGetLastError(handle);
        ERROR_RECORD(FormatMessage(L"\tFailed: MapKeyAddress psRead() - TE Error:%d", error));
        return -1;
    }
    INFO_RECORD(FormatMessage(L"\tSucceeded - MapKeyAddress psRead(), reading %d bytes", returned));

    const auto searched = entries.begin() + std::min<std::int32_t>(returned, kKeyListEntries);
    const auto match = std::find(entries.begin(), searched, baseAddress);
    if (match != searched) {
        const auto position = static_cast<std::uint32_t>(match - entries.begin());
        return static_cast<std::uint16_t>(kMappedKeyBase + static_cast<std::uint32_t>(kKeyListEntries) * list + position);
    }
    ERROR_RECORD(FormatMessage(L"Didn't find entry for key with base addr: 0x%x in Key List", baseAddress));
    return -1;
}

}  // namespace PSKeyStore
