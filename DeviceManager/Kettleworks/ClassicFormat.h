#ifndef KETTLEWORKS_CLASSICFORMAT_H
#define KETTLEWORKS_CLASSICFORMAT_H

// Wide printf-style formatting by the classic locale, for the device
// messages and the value texts.

#include <boost/format.hpp>

#include <string>

namespace PSKeyStore {

// The format text parsed by the classic locale, once per thread: Boost.Format
// parses its text anew for every object, a good part of its cost, so each
// thread keeps one object per format text and clears it for every use. Keyed
// by the text's address and checked against the text itself.
boost::wformat& ParsedFormat(const wchar_t* format);

// Formatted by the classic locale, so that a host's global locale cannot
// group digits or change any other part of the text. Each argument prints as
// its own type has it: an unsigned 32-bit error code stays unsigned under %d.
template <typename... Arguments>
std::wstring FormatWide(const wchar_t* format, const Arguments&... arguments)
{
    boost::wformat& text = ParsedFormat(format);
    text.clear();
    (text % ... % arguments);
    return text.str();
}

}  // namespace PSKeyStore

#endif
