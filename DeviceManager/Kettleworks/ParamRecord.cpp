#include "ParamRecord.h"

#include <boost/lexical_cast.hpp>

#include <cwchar>
#include <limits>
#include <typeinfo>

namespace PSKeyStore {

std::int32_t ParseDecimal(const Field& field)
{
    const std::wstring text = Widen(FieldText(field));
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::uint16_t ParseKeyNumber(const KettleworkParams& record)
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(ParseDecimal(record.address)) & 0xFFFF);
}

bool ParseShadowed(const KettleworkParams& record)
{
    const std::wstring text = Widen(FieldText(record.shadowed));
    // lexical_cast<bool> also takes leading zeros ("01", "+01", "00"), which
    // the record's rule refuses.
    const bool strict = text == L"1" || text == L"+1" || text == L"0" || text == L"+0" || text == L"-0";
    if (!strict)
        throw boost::bad_lexical_cast(typeid(std::wstring), typeid(bool));
    return boost::lexical_cast<bool>(text);
}

std::string DescribeParams(const KettleworkParams& record)
{
    auto text = [](const Field& field) { return Widen(FieldText(field)); };
    if (record.keyValSize == 0) {
        return FormatMessage(L"PSKEY WRITE - Value: %s, Address: %s, Format %s, Num Words %s, "
                             L"Word index %s, Low Bit %s, High Bit %s",
                             text(record.value), text(record.address), text(record.format), text(record.numWords),
                             text(record.wordIndex), text(record.lowBit), text(record.highBit));
    }
    return FormatMessage(L"PSKEY READ - Address: %s, Format %s, Num Words %s, Word index %s, "
                         L"Low Bit %s, High Bit %s",
                         text(record.address), text(record.format), text(record.numWords), text(record.wordIndex),
                         text(record.lowBit), text(record.highBit));
}

}  // namespace PSKeyStore
