/*
 * Offers the device's key operations through one object that getKettleworks builds on first use
 * and Release destroys. Each device operation opens its own engine session, works through the
 * PSKeyStore functions and closes the session before it returns, so no handle is kept between
 * calls. The boot-mode and VM calls return 0 or -1, while the two record calls fold the results of
 * a whole array into one DMResult.
 */
#include "Kettleworks.h"

#include "DeviceLog.h"
#include "PSKeyStore.h"
#include "WideText.h"

#include <cstdint>
#include <new>

using Marrowfinch::DM::DMResult;

namespace {

constexpr std::uint16_t kBootModeKey = 973;
constexpr std::uint16_t kBootModeStore = 1;

// Every record is attempted; the array fails when any record does.
template <typename Record, typename RecordOperation>
DMResult ForEachRecord(Record* params, unsigned int count, int keyListIndex, RecordOperation operation)
{
    PSKeyStore::EngineSession engine(PSKeyStore::OpenTestEngine());
    if (!engine.isOpen())
        return Marrowfinch::DM::DMResult_Failure;
    // The operations return 0 or -1, so once one record fails the OR stays non-zero whatever the
    // later ones return. A count of 0 leaves it at 0: success, provided the engine opened.
    std::int32_t combined = 0;
    for (unsigned int i = 0; i < count; ++i)
        combined |= operation(params + i, engine.handle(), keyListIndex);
    engine.close();
    return combined == 0 ? Marrowfinch::DM::DMResult_Success : Marrowfinch::DM::DMResult_Failure;
}

}  // namespace

IKettleworksImpl::IKettleworksImpl() = default;

IKettleworksImpl::IKettleworksImpl(const IKettleworksImpl&) = default;

IKettleworksImpl& IKettleworksImpl::operator=(const IKettleworksImpl&) = default;

Kettleworks* Kettleworks::instance_ = nullptr;

Kettleworks::Kettleworks() = default;

// Copying leaves instance_ alone, so a copy never becomes the object that Instance() returns.
Kettleworks::Kettleworks(const Kettleworks& other) : IKettleworksImpl(other) {}

Kettleworks& Kettleworks::operator=(const Kettleworks& other)
{
    IKettleworksImpl::operator=(other);
    return *this;
}

Kettleworks::~Kettleworks() = default;

void Kettleworks::operator delete(void* memory)
{
    ::operator delete(memory);
}

IKettleworksImpl* Kettleworks::Instance()
{
    if (instance_ == nullptr) {
        // The ordinary allocation; the class's operator delete hands the
        // memory back to the global one, which g++ cannot pair up.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
        instance_ = new Kettleworks();
#pragma GCC diagnostic pop
    }
    return instance_;
}

void Kettleworks::Release()
{
    // A copy the host made is not the singleton, and leaves it in place.
    const bool singleton = this == instance_;
    delete this;
    // Without this reset the next Instance() would return the deleted object instead of building a
    // new one.
    if (singleton)
        instance_ = nullptr;
}

int Kettleworks::SetInitialBootMode(int mode)
{
    DEBUG_RECORD(PSKeyStore::DeviceMessage(L"SetInitialBootMode: %d", mode));
    PSKeyStore::EngineSession engine(PSKeyStore::OpenTestEngine());
    if (!engine.isOpen())
        return -1;
    // Only the low 16 bits reach the key.
    const std::uint16_t word[1] = {static_cast<std::uint16_t>(static_cast<unsigned int>(mode) & 0xFFFF)};
    // Mode 65537 is written as 1 and mode -1 as 0xFFFF, though the debug record shows the full
    // int.
    const std::int32_t result = PSKeyStore::WriteKeyData(word, engine.handle(), kBootModeStore, kBootModeKey, 1);
    engine.close();
    return result;
}

int Kettleworks::DisableDeviceVM(bool disable)
{
    PSKeyStore::EngineSession engine(PSKeyStore::OpenTestEngine());
    if (!engine.isOpen())
        return -1;
    const std::int32_t result = PSKeyStore::WriteVMDisable(engine.handle(), disable);
    engine.close();
    return result;
}

DMResult Kettleworks::WritePSKeyStore(const KettleworkParams* const params, unsigned int count, int keyListIndex)
{
    // Nothing is rolled back: records written before or after a failing one stay written.
    return ForEachRecord(params, count, keyListIndex, PSKeyStore::WritePStoreKey);
}

DMResult Kettleworks::ReadPSKeyStore(KettleworkParams* const params, unsigned int count, int keyListIndex)
{
    return ForEachRecord(params, count, keyListIndex, PSKeyStore::ReadPStoreKey);
}

IKettleworksImpl* getKettleworks()
{
    return Kettleworks::Instance();
}
