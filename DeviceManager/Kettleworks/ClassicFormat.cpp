/*
 * Looks up the calling thread's parsed format by pointer and parses on a miss.
 */
#include "ClassicFormat.h"

#include <locale>
#include <unordered_map>

namespace PSKeyStore {

boost::wformat& ParsedFormat(const wchar_t* format)
{
    struct Parsed {
        std::wstring text;
        boost::wformat format;
    };
    thread_local std::unordered_map<const wchar_t*, Parsed> parsed;
    auto found = parsed.find(format);
    // A buffer reused at the same address may hold another text; its entry is then replaced.
    if (found == parsed.end() || found->second.text != format)
        found = parsed.insert_or_assign(format, Parsed{format, boost::wformat(format, std::locale::classic())}).first;
    return found->second.format;
}

}  // namespace PSKeyStore
