#ifndef KETTLEWORKS_TESTENGINE_H
#define KETTLEWORKS_TESTENGINE_H

// The six operations of the chip vendor's test-engine library that the
// device code uses, imported by name. On Windows they come from
// TestEngine.dll; elsewhere from libTestEngine.so, which any library defining
// these six C functions can stand in for.

#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#  define TESTENGINE_API __declspec(dllimport)
#elif defined(TESTENGINE_BUILDING)
#  define TESTENGINE_API __attribute__((visibility("default")))
#else
#  define TESTENGINE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A non-zero handle for all later calls, or 0 when no engine could be opened.
TESTENGINE_API uint32_t openTestEngine(int32_t transport, const char* device, int32_t option,
                                       int32_t timeout, int32_t retryTimeout);

TESTENGINE_API int32_t closeTestEngine(uint32_t handle);

// Reads the words of key from store into words (capacity words at most) and
// sets *length to their number. 1 means success.
TESTENGINE_API int32_t psRead(uint32_t handle, uint16_t key, uint16_t store, int32_t capacity, uint16_t* words,
                              uint16_t* length);

// Writes length words to key in store. 1 means success.
TESTENGINE_API int32_t psWrite(uint32_t handle, uint16_t key, uint16_t store, int32_t length,
                               const uint16_t* words);

// Passes the virtual-machine-disable flag to the chip. 1 means success.
TESTENGINE_API int32_t psWriteVmDisable(uint32_t handle, bool disable);

// The error code of the handle's last failed call.
TESTENGINE_API uint32_t teGetLastError(uint32_t handle);

#ifdef __cplusplus
}
#endif

#endif
