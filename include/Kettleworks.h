#ifndef KETTLEWORKS_KETTLEWORKS_H
#define KETTLEWORKS_KETTLEWORKS_H

#include "IKettleworksImpl.h"
#include "KettleworksApi.h"

// The device settings, a process-wide singleton that holds no data. The host
// obtains it through getKettleworks (or Kettleworks::Instance) and ends it
// with Release. Creating it is not serialised: obtain it once before using it
// from several threads.
class KETTLEWORKS_API Kettleworks final : public IKettleworksImpl {
public:
    Kettleworks(const Kettleworks& other);
    Kettleworks& operator=(const Kettleworks& other);

    static IKettleworksImpl* Instance();

    void Release() override;
    int SetInitialBootMode(int mode) override;
    int DisableDeviceVM(bool disable) override;
    Marrowfinch::DM::DMResult WritePSKeyStore(const KettleworkParams* const params, unsigned int count,
                                              int keyListIndex) override;
    Marrowfinch::DM::DMResult ReadPSKeyStore(KettleworkParams* const params, unsigned int count,
                                             int keyListIndex) override;

private:
    Kettleworks();
    ~Kettleworks();
    static void operator delete(void* memory);

    static Kettleworks* instance_;
};

extern "C" KETTLEWORKS_API IKettleworksImpl* getKettleworks();

#endif
