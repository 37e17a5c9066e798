#include "ParamRecord.h"

#include "DeviceLog.h"

#include <boost/lexical_cast.hpp>

#include <cstddef>
#include <limits>
#include <string_view>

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
    const std::u16string_view text = FieldText(field);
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

std::optional<bool> ParseShadowed(const KettleworkParams& record)
{
    const std::u16string_view text = FieldText(record.shadowed);
    // lexical_cast<bool> also takes leading zeros ("01", "+01", "00"), which
    // the record's rule refuses. Those never reach it, nor does any other
    // refused text: an ordinary "not shadowed" costs no exception.
    const bool strict = text == u"1" || text == u"+1" || text == u"0" || text == u"+0" || text == u"-0";
    if (!strict)
        return std::nullopt;
    // It reads the units itself, with no stream, so no locale plays a part.
    const std::wstring units(text.begin(), text.end());
    try {
        return boost::lexical_cast<bool>(units);
    } catch (const boost::bad_lexical_cast&) {
        return std::nullopt;  // refused like a text the rule refuses
    }
}

ValueFormat ParseFormat(const Field& format)
{
    const std::u16string_view name = FieldText(format);
    if (name == u"word")
        return ValueFormat::Word;
    if (name == u"bitField")
        return ValueFormat::BitField;
    if (name == u"littleEndianPackedString")
        return ValueFormat::LittleEndianPackedString;
    if (name == u"wordString")
        return ValueFormat::WordString;
    if (name == u"wordStringWithLength")
        return ValueFormat::WordStringWithLength;
    return ValueFormat::Unknown;
}

RecordFields ParseRecordFields(const KettleworkParams& record)
{
    const BitField bitField{ParseDecimal(record.wordIndex), ParseDecimal(record.highBit), ParseDecimal(record.lowBit)};
    return RecordFields{ParseKeyNumber(record), ParseDecimal(record.numWords), ParseShadowed(record),
                        ParseFormat(record.format), bitField};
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
