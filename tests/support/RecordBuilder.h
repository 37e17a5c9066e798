#ifndef KETTLEWORKS_TESTS_RECORDBUILDER_H
#define KETTLEWORKS_TESTS_RECORDBUILDER_H

#include "KettleworkParams.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Field name ("name", "value", "address", ...) and its text.
using FieldValues = std::vector<std::pair<std::string, std::u16string>>;

// A zeroed record with the given texts and keyValSize 0.
KettleworkParams makeRecord(const FieldValues& fields, int keyValSize = 0);

// Writes text and a NUL into the field named; throws for an unknown name or a
// text of more than 255 units.
void setField(KettleworkParams& record, const std::string& field, const std::u16string& text);

// The field's text up to its NUL.
std::u16string fieldText(const char16_t (&field)[256]);

std::u16string utf16(const std::string& ascii);

// A field text for a test's messages: the low byte of each unit.
std::string ascii(const std::u16string& text);

}  // namespace testsupport

#endif
