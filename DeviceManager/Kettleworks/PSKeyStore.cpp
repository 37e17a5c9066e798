// Every record of the device's key operations names this file and the line
// of its logging statement.

#include "PSKeyStore.h"

#include "DeviceLog.h"
#include "ParamRecord.h"
#include "TestEngine.h"
#include "ValueFormats.h"
#include "WideText.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace PSKeyStore {
namespace {

// The device's name, spelled once: the open passes it and its records quote it.
#define PSKEYSTORE_DEVICE "\\\\.\\DEV0"
const char kDevice[] = PSKEYSTORE_DEVICE;
const char kOpenRetryRecord[] = "\t\tFailed openTestEngine for device: " PSKEYSTORE_DEVICE " ...try again";
const char kOpenedRecord[] = "\t\tSucceeded in opening engine for device: " PSKEYSTORE_DEVICE;
const char kOpenFailedRecord[] = "\t\tFailed openTestEngine for device: " PSKEYSTORE_DEVICE;
#undef PSKEYSTORE_DEVICE

constexpr int kOpenAttempts = 60;
constexpr std::int32_t kTransport = 2;
constexpr std::int32_t kOption = 0;
constexpr std::int32_t kTimeout = 1000;
constexpr std::int32_t kRetryTimeout = 1000;

constexpr std::uint16_t kReadStore = 7;
constexpr std::uint16_t kShadowStore = 1;

// Key List n is key 1200 + n; its entry i stands for key 1208 + 64 n + i.
constexpr std::uint32_t kKeyListBaseKey = 1200;
constexpr std::uint32_t kMappedKeyBase = 1208;
constexpr std::int32_t kKeyListEntries = 64;

// psRead counts a key's words in 16 bits, so no key is longer.
constexpr std::int32_t kLongestKey = 0xFFFF;
constexpr std::int32_t kDefaultReadWords = 128;
constexpr std::size_t kValueUnits = kFieldUnits - 1;

// The shadow step of the write and the read: a shadowed record's base address
// mapped through the Key List, unless keyListIndex is -1. Whether it ran.
bool MapShadowedKey(const RecordFields& fields, std::uint32_t handle, std::int32_t keyListIndex, std::uint16_t& key)
{
    // A text that the boolean rule refuses means not shadowed.
    if (!fields.shadowed.value_or(false) || keyListIndex == -1)
        return false;
    DEBUG_RECORD("\tWritePStoreKey: key is shadowed");
    const std::int32_t mapped = MapKeyAddress(handle, key, keyListIndex);
    if (mapped != -1)
        key = static_cast<std::uint16_t>(mapped);
    return true;
}

// The words of a bit-field write: the key as the device holds it, with only
// the field's bits replaced by value. nullopt for a field outside the key's
// words and for a device read that fails or returns fewer words than asked.
std::optional<Words> BitFieldWords(const RecordFields& fields, std::u16string_view value, std::uint32_t handle,
                                   std::uint16_t key)
{
    const BitField& field = fields.bitField;
    const std::int32_t wordCount = fields.wordCount;
    const bool withinLimits = wordCount >= 1 && wordCount <= kLongestKey && field.wordIndex >= 1 &&
                              field.wordIndex <= wordCount && field.lowBit >= 0 && field.highBit >= field.lowBit &&
                              field.highBit <= 15;
    if (!withinLimits) {
        ERROR_RECORD(DeviceMessage(L"\tFailed: bitField word %d, bits %d to %d, lies outside a key of %d words",
                                   field.wordIndex, field.lowBit, field.highBit, wordCount));
        return std::nullopt;
    }
    Words words(static_cast<std::size_t>(wordCount));
    std::uint16_t returned = 0;
    if (psRead(handle, key, kReadStore, wordCount, words.data(), &returned) == 0)
        return std::nullopt;
    if (returned < wordCount) {
        ERROR_RECORD(DeviceMessage(L"\tFailed: bitField read of PSKey 0x%x returned %d of %d words", key, returned,
                                   wordCount));
        return std::nullopt;
    }
    std::uint16_t& word = words[static_cast<std::size_t>(field.wordIndex - 1)];
    word = ReplaceBits(word, ParseHexWord(value), field);
    return words;
}

// A field's text for a message.
std::wstring TextOf(const Field& field)
{
    return Widen(FieldText(field));
}

}  // namespace

std::uint32_t OpenTestEngine()
{
    std::uint32_t handle = 0;
    for (int attempt = 0; attempt < kOpenAttempts && handle == 0; ++attempt) {
        handle = openTestEngine(kTransport, kDevice, kOption, kTimeout, kRetryTimeout);
        if (handle == 0)
            DEBUG_RECORD(kOpenRetryRecord);
    }
    if (handle != 0) {
        EngineSession opened(handle);  // its record can throw: the facade's start-up runs in it
        DEBUG_RECORD(kOpenedRecord);
        return opened.release();
    }
    ERROR_RECORD(kOpenFailedRecord);
    return 0;
}

void CloseTestEngine(std::uint32_t handle)
{
    try {
        DEBUG_RECORD("\tCalling PSKeyStore::CloseTestEngine");
    } catch (...) {
        closeTestEngine(handle);  // closed once, also when the record fails
        throw;
    }
    closeTestEngine(handle);
}

EngineSession::~EngineSession()
{
    if (handle_ == 0)
        return;
    try {
        CloseTestEngine(handle_);
    } catch (...) {
        // Already on the way out with another exception.
    }
}

void EngineSession::close()
{
    CloseTestEngine(release());
}

std::uint32_t EngineSession::release() noexcept
{
    const std::uint32_t handle = handle_;
    handle_ = 0;
    return handle;
}

std::int32_t WriteKeyData(const std::uint16_t* data, std::uint32_t handle, std::uint16_t store, std::uint16_t key,
                          std::int32_t length)
{
    DEBUG_RECORD(DeviceMessage(L"\tcalling TestEngine psWrite: address:0x%x", key));
    if (psWrite(handle, key, store, length, data) == 1) {
        DEBUG_RECORD("\tSucceeded: TestEngine psWrite()");
        return 0;
    }
    const std::uint32_t error = teGetLastError(handle);
    ERROR_RECORD(DeviceMessage(L"\tFailed: TestEngine psWrite() - TE Error:%d", error));
    return -1;
}

std::int32_t WriteVMDisable(std::uint32_t handle, bool disable)
{
    DEBUG_RECORD(DeviceMessage(L"\tWriteVMDisable: %d", disable ? 1 : 0));
    if (psWriteVmDisable(handle, disable) == 1)
        return 0;
    const std::uint32_t error = teGetLastError(handle);
    ERROR_RECORD(DeviceMessage(L"\tFailed: TestEngine psWriteVmDisable() - TE Error:%d", error));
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
        ERROR_RECORD(DeviceMessage(L"\tFailed: MapKeyAddress psRead() - TE Error:%d", error));
        return -1;
    }
    INFO_RECORD(DeviceMessage(L"\tSucceeded - MapKeyAddress psRead(), reading %d bytes", returned));

    const auto searched = entries.begin() + std::min<std::int32_t>(returned, kKeyListEntries);
    const auto match = std::find(entries.begin(), searched, baseAddress);
    if (match != searched) {
        const auto position = static_cast<std::uint32_t>(match - entries.begin());
        return static_cast<std::uint16_t>(kMappedKeyBase + static_cast<std::uint32_t>(kKeyListEntries) * list + position);
    }
    ERROR_RECORD(DeviceMessage(L"Didn't find entry for key with base addr: 0x%x in Key List", baseAddress));
    return -1;
}

std::int32_t WritePStoreKey(const KettleworkParams* record, std::uint32_t handle, std::int32_t keyListIndex)
{
    DEBUG_RECORD(DescribeParams(*record));
    if (record->keyValSize != 0) {
        ERROR_RECORD(DeviceMessage(L"Failed: PSKey KettleworkParams keyValSize value: %d is not 0 for write",
                                   record->keyValSize));
        return -1;
    }
    DEBUG_RECORD(DeviceMessage(L"WritePStoreKey: name:%s address:%s value:%s format:%s words:%s", TextOf(record->name),
                               TextOf(record->address), TextOf(record->value), TextOf(record->format),
                               TextOf(record->numWords)));

    const RecordFields fields = ParseRecordFields(*record);
    std::uint16_t key = fields.key;
    // A shadowed write goes to store 1, also when the Key List does not map it.
    const std::uint16_t store = MapShadowedKey(fields, handle, keyListIndex, key) ? kShadowStore : kWriteStore;

    const std::u16string_view value = FieldText(record->value);
    const std::optional<Words> words = fields.format == ValueFormat::BitField
                                           ? BitFieldWords(fields, value, handle, key)
                                           : TextToWords(fields.format, value);
    if (!words)
        return -1;
    return WriteKeyData(words->data(), handle, store, key, static_cast<std::int32_t>(words->size()));
}

std::int32_t ReadPStoreKey(KettleworkParams* record, std::uint32_t handle, std::int32_t keyListIndex)
{
    DEBUG_RECORD(DescribeParams(*record));
    const RecordFields fields = ParseRecordFields(*record);
    std::uint16_t key = fields.key;
    std::int32_t wordCount = fields.wordCount;
    if (wordCount < 0)
        wordCount = kDefaultReadWords;
    // No key is longer; a larger buffer would only be cleared for words that
    // no read can fill.
    wordCount = std::min(wordCount, kLongestKey);

    // Cleared, so that words an engine counts but never fills read as 0, not as
    // whatever the heap held.
    const auto words = std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(wordCount));
    std::uint16_t returned = 0;
    MapShadowedKey(fields, handle, keyListIndex, key);

    if (psRead(handle, key, kReadStore, wordCount, words.get(), &returned) != 1) {
        const std::uint32_t error = teGetLastError(handle);
        ERROR_RECORD(DeviceMessage(L"\tFailed: TestEngine psRead() - TE Error:%d", error));
        return -1;
    }
    DEBUG_RECORD(DeviceMessage(L"\tSuccess: TestEngine psRead() succeeded, reading %d bytes", returned));
    if (record->keyValSize < static_cast<std::int32_t>(returned)) {
        ERROR_RECORD(DeviceMessage(L"\tFailed: PSKey read buffer size: %d < fetched PSKey size: %d",
                                   record->keyValSize, returned));
        return -1;
    }

    // Only the words the engine delivered, and never more than were asked for.
    const std::size_t available = std::min<std::size_t>(returned, static_cast<std::size_t>(wordCount));
    if (fields.format == ValueFormat::BitField && fields.bitField.lowBit < 0) {
        ERROR_RECORD(DeviceMessage(L"\tFailed: bitField lowBit %d is below 0", fields.bitField.lowBit));
        return -1;
    }
    const std::optional<std::u16string> text = WordsToText(fields.format, words.get(), available, fields.bitField);
    if (!text) {
        ERROR_RECORD(DeviceMessage(L"\tFailed: format %s needs words that PSKey 0x%x did not return (%d words)",
                                   TextOf(record->format), key, available));
        return -1;
    }
    if (text->size() > kValueUnits) {
        ERROR_RECORD(DeviceMessage(L"\tFailed: PSKey 0x%x value of %d units does not fit in %d", key, text->size(),
                                   kValueUnits));
        return -1;
    }
    std::copy(text->begin(), text->end(), record->value);
    record->value[text->size()] = u'\0';
    return 0;
}

}  // namespace PSKeyStore
