#ifndef KETTLEWORKS_VALUEFORMATS_H
#define KETTLEWORKS_VALUEFORMATS_H

// The five value formats: a record's value text to PS-key words for a write,
// and a key's words back to text for a read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PSKeyStore {

using Words = std::vector<std::uint16_t>;

enum class ValueFormat { Word, BitField, LittleEndianPackedString, WordString, WordStringWithLength, Unknown };

// The hexadecimal number of a value: a leading "0x" dropped, then the base-16
// rule of wcstoul in the "C" locale with 32-bit limits; its low 16 bits.
std::uint16_t ParseHexWord(std::u16string_view value);

// The words of a "word" or string value; nullopt for the other formats.
std::optional<Words> TextToWords(ValueFormat format, std::u16string_view value);

struct BitField {
    std::int32_t wordIndex;  // counted from 1
    std::int32_t highBit;
    std::int32_t lowBit;
};

// Bits lowBit to highBit of word replaced by the low bits of value; needs
// 0 <= lowBit <= highBit <= 15.
std::uint16_t ReplaceBits(std::uint16_t word, std::uint16_t value, const BitField& field);

// Bits lowBit to highBit of word, moved down; needs lowBit >= 0. A field
// wider than 16 bits keeps all of them, an empty one gives 0.
std::uint16_t ExtractBits(std::uint16_t word, const BitField& field);

// The text of the first `available` words of a key; nullopt when the format
// needs words that are not among them. Any other format reads "Unknown Value".
std::optional<std::u16string> WordsToText(ValueFormat format, const std::uint16_t* words, std::size_t available,
                                          const BitField& field);

}  // namespace PSKeyStore

#endif
