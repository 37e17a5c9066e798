#ifndef KETTLEWORKS_CLASSICFORMAT_H
#define KETTLEWORKS_CLASSICFORMAT_H

// Wide printf-style formatting by the classic locale, for the device
// messages and the value texts.

#include <boost/format.hpp>

#include <locale>
#include <string>

namespace PSKeyStore {

// Formatted by the classic locale, so that a host's global locale cannot
// group digits or change any other part of the text. Each argument prints as
// its own type has it: an unsigned 32-bit error code stays unsigned under %d.
template <typename... Arguments>
std::wstring FormatWide(const wchar_t* format, const Arguments&... arguments)
{
    boost::wformat text(format, std::locale::classic());
    (text % ... % arguments);
    return text.str();
}

}  // namespace PSKeyStore

#endif
