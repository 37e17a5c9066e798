#ifndef KETTLEWORKS_WIDETEXT_H
#define KETTLEWORKS_WIDETEXT_H

// Text of the record fields and of the device code's messages. Fields are
// UTF-16 units; messages are formatted as wide text and reach the logging
// facade narrowed to the low byte of each unit.

#include <boost/format.hpp>

#include <cstddef>
#include <locale>
#include <string>
#include <string_view>

namespace PSKeyStore {

constexpr std::size_t kFieldUnits = 256;

using Field = char16_t[kFieldUnits];

// The units before the field's first NUL; all 256 when it has none.
std::u16string FieldText(const Field& field);

std::wstring Widen(const std::u16string& text);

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

// Wide printf-style formatting by the classic locale, so that a host's global
// locale cannot group digits or change any other part of the text. Each
// argument prints as its own type has it: an unsigned 32-bit error code stays
// unsigned under %d.
template <typename... Arguments>
std::wstring FormatWide(const wchar_t* format, const Arguments&... arguments)
{
    boost::wformat text(format, std::locale::classic());
    (text % ... % arguments);
    return text.str();
}

// A message from a wide printf-style format, narrowed.
template <typename... Arguments>
std::string FormatMessage(const wchar_t* format, const Arguments&... arguments)
{
    return Narrow(FormatWide(format, arguments...));
}

}  // namespace PSKeyStore

#endif
