#ifndef KETTLEWORKS_WIDETEXT_H
#define KETTLEWORKS_WIDETEXT_H

// Text of the record fields and of the device code's messages. Fields are
// UTF-16 units; messages are formatted as wide text and reach the logging
// facade narrowed to the low byte of each unit.

#include <cstddef>
#include <string>
#include <string_view>

namespace PSKeyStore {

constexpr std::size_t kFieldUnits = 256;

using Field = char16_t[kFieldUnits];

// The units before the field's first NUL, viewed in place; all 256 when it
// has none.
std::u16string_view FieldText(const Field& field);

std::wstring Widen(std::u16string_view text);

// Where a number's digits begin in text, as the strtol family of the "C"
// locale finds them whatever locale the host has set: past leading white
// space (blank, tab, line feed, vertical tab, form feed, carriage return) and
// one optional sign.
struct NumberStart {
    std::size_t digits;
    bool negative;
};
NumberStart FindNumberStart(std::u16string_view text);

// One byte per unit: the unit's low byte.
std::string Narrow(const std::wstring& text);

}  // namespace PSKeyStore

#endif
