#include "ParamRecord.h"

#include "DeviceLog.h"

#include <boost/lexical_cast.hpp>

#include <cstddef>
#include <limits>
#include <typeinfo>

namespace PSKeyStore {
namespace {

// Digits as the classic "C" locale has them: ASCII only.
bool IsDecimalDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

}  // namespace

std::int32_t ParseDecimal(const Field& field)
{
    const std::u16string text = FieldText(field);
    const auto [digitsStart, negative] = FindNumberStart(text);
    std::size_t i = digitsStart;

    // Past the 32-bit range the magnitude stops growing: it saturates anyway.
    constexpr std::int64_t kBeyondLimits = std::int64_t{1} << 32;
    std::int64_t magnitude = 0;
    for (; i < text.size() && IsDecimalDigit(text[i]); ++i) {
        if (magnitude < kBeyondLimits)
            magnitude = magnitude * 10 + (text[i] - u'0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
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
    // the record's rule refuses. It reads the units itself, with no stream, so
    // no locale plays a part.
    const bool strict = text == L"1" || text == L"+1" || text == L"0" || text == L"+0" || text == L"-0";
    if (!strict)
        throw boost::bad_lexical_cast(typeid(std::wstring), typeid(bool));
    return boost::lexical_cast<bool>(text);
}

std::string DescribeParams(const KettleworkParams& record)
{
    auto text = [](const Field& field) { return Widen(FieldText(field)); };
    if (record.keyValSize == 0) {
        return DeviceMessage(L"PSKEY WRITE - Value: %s, Address: %s, Format %s, Num Words %s, "
                             L"Word index %s, Low Bit %s, High Bit %s",
                             text(record.value), text(record.address), text(record.format), text(record.numWords),
                             text(record.wordIndex), text(record.lowBit), text(record.highBit));
    }
    return DeviceMessage(L"PSKEY READ - Address: %s, Format %s, Num Words %s, Word index %s, "
                         L"Low Bit %s, High Bit %s",
                         text(record.address), text(record.format), text(record.numWords), text(record.wordIndex),
                         text(record.lowBit), text(record.highBit));
}

}  // namespace PSKeyStore
