// A host built against an installed copy of the library: it seeds the
// simulated chip, reads the key back through the settings and logs through
// the facade. Exits non-zero when the read does not give the seeded value.

#include "Kettleworks.h"
#include "LogWriter.h"
#include "SimulatedEngine.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#define INSTALLED_HOST_TEXT(x) #x
#define INSTALLED_HOST_LINE(x) INSTALLED_HOST_TEXT(x)

namespace {

void setField(char16_t (&field)[256], const char* ascii)
{
    std::size_t i = 0;
    for (; ascii[i] != '\0' && i + 1 < 256; ++i)
        field[i] = static_cast<unsigned char>(ascii[i]);
    field[i] = u'\0';
}

}  // namespace

int main()
{
    testengine::reset();
    testengine::seedKey(500, {0xbeef});

    KettleworkParams record{};
    setField(record.name, "HostInterface");
    setField(record.format, "word");
    setField(record.address, "500");
    setField(record.numWords, "1");
    setField(record.shadowed, "0");
    record.keyValSize = 1;

    IKettleworksImpl* settings = getKettleworks();
    const Marrowfinch::DM::DMResult result = settings->ReadPSKeyStore(&record, 1, -1);
    LogWriter_info("InstalledHost read key 500", __FILE__, INSTALLED_HOST_LINE(__LINE__));
    settings->Release();

    if (result != Marrowfinch::DM::DMResult_Success) {
        std::fprintf(stderr, "ReadPSKeyStore returned %d\n", static_cast<int>(result));
        return EXIT_FAILURE;
    }
    if (std::u16string(record.value) != u"0xbeef") {
        std::fprintf(stderr, "key 500 did not read back as 0xbeef\n");
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
