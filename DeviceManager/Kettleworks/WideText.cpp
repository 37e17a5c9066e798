/*
 * Moves text between UTF-16 fields, wide strings and bytes one unit at a time, consulting no
 * locale or character set.
 */
#include "WideText.h"

namespace PSKeyStore {

std::u16string_view FieldText(const Field& field)
{
    std::size_t length = 0;
    while (length < kFieldUnits && field[length] != u'\0')
        ++length;
    return std::u16string_view(field, length);
}

std::wstring Widen(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

NumberStart FindNumberStart(std::u16string_view text)
{
    auto isClassicSpace = [](char16_t unit) { return unit == u' ' || (unit >= u'\t' && unit <= u'\r'); };
    std::size_t i = 0;
    while (i < text.size() && isClassicSpace(text[i]))
        ++i;
    // For u" -12" the blank is skipped, so digits becomes 2 and negative true; a sign that ends
    // the text leaves digits equal to its size.
    const bool hasSign = i < text.size() && (text[i] == u'+' || text[i] == u'-');
    return NumberStart{hasSign ? i + 1 : i, hasSign && text[i] == u'-'};
}

std::string Narrow(const std::wstring& text)
{
    std::string narrow(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        narrow[i] = static_cast<char>(static_cast<unsigned long>(text[i]) & 0xFF);
    return narrow;
}

}  // namespace PSKeyStore
