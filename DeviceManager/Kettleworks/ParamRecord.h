#ifndef KETTLEWORKS_PARAMRECORD_H
#define KETTLEWORKS_PARAMRECORD_H

// What the write and the read of a record do alike with its text fields.

#include "KettleworkParams.h"
#include "ValueFormats.h"
#include "WideText.h"

#include <cstdint>
#include <optional>
#include <string>

namespace PSKeyStore {

// The base-10 rule of wcstol in the "C" locale, whatever locale the host has
// set: leading ASCII white space, one optional sign, the longest run of ASCII
// digits; 0 without digits; saturated at the 32-bit limits.
std::int32_t ParseDecimal(const Field& field);

// The record's address as a 16-bit key number: the low 16 bits of its decimal value.
std::uint16_t ParseKeyNumber(const KettleworkParams& record);

// The text of shadowed as a boolean: exactly 1 or +1 is true, 0, +0 or -0
// false; nullopt for every other text.
std::optional<bool> ParseShadowed(const KettleworkParams& record);

// The format named by the whole text of the field, matched case-sensitively.
ValueFormat ParseFormat(const Field& format);

// The fields that the write and the read work with, each converted once.
struct RecordFields {
    std::uint16_t key;             // address, as a key number
    std::int32_t wordCount;        // numWords
    std::optional<bool> shadowed;  // nullopt for a text the boolean rule refuses
    ValueFormat format;
    BitField bitField;
};

RecordFields ParseRecordFields(const KettleworkParams& record);

// The one-line description that the write and the read log first: the write
// form for a keyValSize of 0, the read form otherwise. Narrowed by low byte.
std::string DescribeParams(const KettleworkParams& record);

}  // namespace PSKeyStore

#endif
