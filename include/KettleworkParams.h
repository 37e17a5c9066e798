#ifndef KETTLEWORKS_KETTLEWORKPARAMS_H
#define KETTLEWORKS_KETTLEWORKPARAMS_H

#include <cstddef>
#include <cstdint>

// One PS key, named by text fields. Arrays of records cross the library's
// boundary back to back, 4612 bytes apart, so the layout is fixed byte for
// byte. Each text field holds UTF-16 units up to a NUL: at most 255 units of
// text. Numeric fields hold decimal text; shadowed holds 1/+1 (true) or
// 0/+0/-0 (false).
struct KettleworkParams {
    char16_t name[256];
    char16_t value[256];      // write: the value as text; read: the value read
    std::int32_t keyValSize;  // write: must be 0; read: the largest word count accepted
    char16_t address[256];    // the key number, or the base address of a shadowed key
    char16_t format[256];     // word, bitField, littleEndianPackedString, wordString, wordStringWithLength
    char16_t numWords[256];
    char16_t shadowed[256];
    char16_t wordIndex[256];  // bitField: the word, counted from 1
    char16_t highBit[256];    // bitField: the highest bit, inclusive
    char16_t lowBit[256];     // bitField: the lowest bit, counted from 0
};

static_assert(sizeof(char16_t) == 2, "text fields are UTF-16 units");
static_assert(sizeof(KettleworkParams) == 4612, "records are 4612 bytes apart");
static_assert(alignof(KettleworkParams) == 4, "records are 4-byte aligned");
static_assert(offsetof(KettleworkParams, name) == 0, "layout");
static_assert(offsetof(KettleworkParams, value) == 512, "layout");
static_assert(offsetof(KettleworkParams, keyValSize) == 1024, "layout");
static_assert(offsetof(KettleworkParams, address) == 1028, "layout");
static_assert(offsetof(KettleworkParams, format) == 1540, "layout");
static_assert(offsetof(KettleworkParams, numWords) == 2052, "layout");
static_assert(offsetof(KettleworkParams, shadowed) == 2564, "layout");
static_assert(offsetof(KettleworkParams, wordIndex) == 3076, "layout");
static_assert(offsetof(KettleworkParams, highBit) == 3588, "layout");
static_assert(offsetof(KettleworkParams, lowBit) == 4100, "layout");

#endif
