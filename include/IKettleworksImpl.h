#ifndef KETTLEWORKS_IKETTLEWORKSIMPL_H
#define KETTLEWORKS_IKETTLEWORKSIMPL_H

#include "DMResult.h"
#include "KettleworkParams.h"
#include "KettleworksApi.h"

// The device settings as the host sees them. Every operation opens the test
// engine, does its work and closes the engine again. The object is ended
// through Release, never deleted through this interface.
//
// Failures come back as results and log records. These exceptions may still
// reach the caller, always after the operation has closed the engine: those
// of the logging facade's set-up on the first record (see LogWriter.h),
// std::bad_alloc when memory runs out (getKettleworks too), and whatever the
// vendor's test engine throws.
struct KETTLEWORKS_API IKettleworksImpl {
    IKettleworksImpl();
    IKettleworksImpl(const IKettleworksImpl& other);
    IKettleworksImpl& operator=(const IKettleworksImpl& other);

    // Destroys the object; the next getKettleworks creates a new one.
    virtual void Release() = 0;

    // Writes mode (its low 16 bits) to key 973. 0 on success, else -1.
    virtual int SetInitialBootMode(int mode) = 0;

    // Passes the flag to the chip's virtual-machine-disable call. 0 on success, else -1.
    virtual int DisableDeviceVM(bool disable) = 0;

    // Writes each of count records to its PS key. keyListIndex names the Key
    // List that maps shadowed keys; -1 turns the mapping off.
    virtual Marrowfinch::DM::DMResult WritePSKeyStore(const KettleworkParams* const params, unsigned int count,
                                                      int keyListIndex) = 0;

    // Reads the PS key of each of count records into its value field.
    virtual Marrowfinch::DM::DMResult ReadPSKeyStore(KettleworkParams* const params, unsigned int count,
                                                     int keyListIndex) = 0;
};

#endif
