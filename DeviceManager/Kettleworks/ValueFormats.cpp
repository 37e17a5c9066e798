/*
 * Converts between a record's value text and the 16-bit words of a key. TextToWords serves the
 * write and WordsToText the read, both choosing by ValueFormat and returning nullopt when they
 * cannot convert. A bit field is the exception on the write side: it needs the key's present
 * words, so the caller reads those and merges the new bits with ParseHexWord and ReplaceBits.
 */
#include "ValueFormats.h"

#include "ClassicFormat.h"
#include "WideText.h"

namespace PSKeyStore {
namespace {

int HexDigit(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

std::u16string HexText(std::uint16_t value)
{
    const std::wstring text = FormatWide(L"0x%x", value);
    return std::u16string(text.begin(), text.end());
}

Words PackedBytes(std::u16string_view value)
{
    // Rounds up, so an odd last unit gets a word of its own: "abc" becomes 0x6261, 0x0063.
    Words words((value.size() + 1) / 2, 0);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i % 2 == 0)
            words[i / 2] = value[i];
        else
            words[i / 2] |= static_cast<std::uint16_t>((value[i] & 0xFF) << 8);
    }
    return words;
}

Words WithLength(std::u16string_view value)
{
    // The general path would give an empty text the length word alone; this case adds a zero word
    // after it.
    if (value.empty())
        return Words{0, 0};
    Words words{static_cast<std::uint16_t>(value.size())};
    words.insert(words.end(), value.begin(), value.end());
    return words;
}

// One unit per byte, low byte first, up to the first zero byte.
std::u16string UnpackedBytes(const std::uint16_t* words, std::size_t count)
{
    std::u16string text;
    for (std::size_t byte = 0; byte < 2 * count; ++byte) {
        const auto unit = static_cast<char16_t>(byte % 2 == 0 ? words[byte / 2] & 0xFF : words[byte / 2] >> 8);
        // The zero high byte that pads an odd-length text ends it here: 0x6261, 0x0063 reads back
        // as "abc".
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

// One unit per word, up to the first zero word.
std::u16string Units(const std::uint16_t* words, std::size_t count)
{
    std::u16string text;
    for (std::size_t i = 0; i < count && words[i] != 0; ++i)
        text.push_back(static_cast<char16_t>(words[i]));
    return text;
}

}  // namespace

std::uint16_t ParseHexWord(std::u16string_view value)
{
    std::u16string_view text = value;
    if (text.substr(0, 2) == u"0x")
        text.remove_prefix(2);

    // A sign may come before the prefix: in "-0x10" the first test strips nothing, the sign is
    // passed here and the check below skips "0x".
    const auto [digitsStart, negative] = FindNumberStart(text);
    std::size_t i = digitsStart;
    // wcstoul takes its own prefix, in either case, before a hexadecimal digit.
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        HexDigit(text[i + 2]) >= 0)
        i += 2;

    constexpr std::uint64_t kLargest = 0xFFFFFFFFu;
    std::uint64_t magnitude = 0;
    bool digits = false;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        digits = true;
        // Growth stops once the value exceeds 32 bits, so a long digit run cannot overflow the
        // 64-bit magnitude, and the excess still shows below.
        if (magnitude <= kLargest)
            magnitude = magnitude * 16 + static_cast<std::uint64_t>(HexDigit(text[i]));
    }
    if (!digits)
        return 0;
    std::uint32_t result = 0xFFFFFFFFu;
    if (magnitude <= kLargest) {
        const auto value32 = static_cast<std::uint32_t>(magnitude);
        // Negation wraps modulo 2^32, so "-1" ends as 0xFFFF. A magnitude beyond 32 bits keeps
        // 0xFFFFFFFF whatever its sign.
        result = negative ? 0u - value32 : value32;
    }
    return static_cast<std::uint16_t>(result & 0xFFFF);
}

std::optional<Words> TextToWords(ValueFormat format, std::u16string_view value)
{
    switch (format) {
    case ValueFormat::Word:
        return Words{ParseHexWord(value)};
    case ValueFormat::LittleEndianPackedString:
        return PackedBytes(value);
    case ValueFormat::WordString:
        return Words(value.begin(), value.end());
    case ValueFormat::WordStringWithLength:
        return WithLength(value);
    // No words can be made from the text alone here, and WritePStoreKey turns nullopt into -1
    // before any write.
    case ValueFormat::BitField:
    case ValueFormat::Unknown:
        break;
    }
    return std::nullopt;
}

// Needs 0 <= lowBit <= highBit <= 15, which BitFieldWords checks first. Word 0x1234 with value 0xA
// in bits 4 to 7 has mask 0x00F0 and gives 0x12A4; value bits beyond the field's width are
// dropped.
std::uint16_t ReplaceBits(std::uint16_t word, std::uint16_t value, const BitField& field)
{
    const std::uint32_t width = static_cast<std::uint32_t>(field.highBit - field.lowBit + 1);
    const auto mask = static_cast<std::uint16_t>(((1u << width) - 1u) << field.lowBit);
    const auto placed = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) << field.lowBit);
    return static_cast<std::uint16_t>((word & ~mask) | (placed & mask));
}

std::uint16_t ExtractBits(std::uint16_t word, const BitField& field)
{
    if (field.lowBit >= 16)
        return 0;
    const std::uint16_t shifted = static_cast<std::uint16_t>(word >> field.lowBit);
    // The read does not check highBit, so the width is taken in 64 bits, where extreme values
    // cannot overflow. Bits 4 to 7 of 0x12A4 give width 4 and the result 0xA.
    const std::int64_t width = static_cast<std::int64_t>(field.highBit) - field.lowBit + 1;
    if (width <= 0)
        return 0;
    if (width >= 16)
        return shifted;
    return static_cast<std::uint16_t>(shifted & ((1u << width) - 1u));
}

std::optional<std::u16string> WordsToText(ValueFormat format, const std::uint16_t* words, std::size_t available,
                                          const BitField& field)
{
    switch (format) {
    case ValueFormat::Word:
        if (available < 1)
            return std::nullopt;
        return HexText(words[0]);
    case ValueFormat::BitField:
        if (field.wordIndex < 1 || static_cast<std::size_t>(field.wordIndex) > available)
            return std::nullopt;
        return HexText(ExtractBits(words[field.wordIndex - 1], field));
    case ValueFormat::LittleEndianPackedString:
        return UnpackedBytes(words, available);
    case ValueFormat::WordString:
        return Units(words, available);
    case ValueFormat::WordStringWithLength:
        // The length word must fit in what was delivered: with 3 words available, 2 passes and 3
        // is refused. Testing available first keeps the unsigned subtraction from wrapping.
        if (available < 1 || words[0] > available - 1)
            return std::nullopt;
        return Units(words + 1, words[0]);
    case ValueFormat::Unknown:
        break;
    }
    // Reading an unknown format still succeeds, with this fixed text as the value, whereas writing
    // one fails.
    return std::u16string(u"Unknown Value");
}

}  // namespace PSKeyStore
