/*
 * Builds KettleworkParams records from named texts and converts between their UTF-16 fields and
 * plain strings; makeRecord goes through setField, so both share its checks.
 */
#include "RecordBuilder.h"

#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

char16_t* fieldNamed(KettleworkParams& record, const std::string& field)
{
    if (field == "name") return record.name;
    if (field == "value") return record.value;
    if (field == "address") return record.address;
    if (field == "format") return record.format;
    if (field == "numWords") return record.numWords;
    if (field == "shadowed") return record.shadowed;
    if (field == "wordIndex") return record.wordIndex;
    if (field == "highBit") return record.highBit;
    if (field == "lowBit") return record.lowBit;
    // An unknown name throws, so a misspelt field in a test cannot pass unnoticed.
    throw std::invalid_argument("no field " + field);
}

}  // namespace

KettleworkParams makeRecord(const FieldValues& fields, int keyValSize)
{
    KettleworkParams record;
    // Every field not listed must read as empty text, and a local record would otherwise hold
    // indeterminate values.
    std::memset(&record, 0, sizeof record);
    for (const auto& [field, text] : fields)
        setField(record, field, text);
    record.keyValSize = keyValSize;
    return record;
}

void setField(KettleworkParams& record, const std::string& field, const std::u16string& text)
{
    // A field has 256 units and the last one is kept for the NUL.
    if (text.size() > 255)
        throw std::invalid_argument("text longer than a field");
    char16_t* units = fieldNamed(record, field);
    std::copy(text.begin(), text.end(), units);
    // Needed when a shorter text replaces a longer one, since the old units after it stay in
    // place.
    units[text.size()] = u'\0';
}

std::u16string fieldText(const char16_t (&field)[256])
{
    std::size_t length = 0;
    // The bound is tested first, so a field without a NUL yields all 256 units.
    while (length < 256 && field[length] != u'\0')
        ++length;
    return std::u16string(field, length);
}

std::u16string utf16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::string ascii(const std::u16string& text)
{
    std::string narrow;
    for (char16_t unit : text)
        narrow.push_back(static_cast<char>(unit & 0xFF));
    return narrow;
}

}  // namespace testsupport
