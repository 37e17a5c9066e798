// ReadPSKeyStore and WritePSKeyStore over arrays of "word" records, beside
// the least a host does for the same records on the same engine. DEBUG off:
// the record's fields parsed, psRead or psWrite on an engine opened once, and
// for a read the value written back as hexadecimal text. DEBUG on: that, the
// engine opened and closed per array as the library does, and the very
// records the library writes, their texts made beforehand, through
// LogWriter_debug.

#include "BenchFolders.h"
#include "BenchLog.h"
#include "Benchmarks.h"

#include "Kettleworks.h"
#include "LogWriter.h"
#include "SimulatedEngine.h"
#include "TestEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bench {
namespace {

// Keys run from 1000 up to 1000 + 9999 = 10999 for the largest array, which fits the 16-bit key
// number; a larger count in kRecordCounts must keep within 65535.
constexpr std::uint16_t kFirstKey = 1000;
constexpr std::uint16_t kReadStore = 7;
constexpr std::uint16_t kWriteStore = 0x80;
const char kDevice[] = "\\\\.\\DEV0";
// Arrays that the facade's records and the direct ones are checked on.
constexpr unsigned int kCheckedRecords = 3;

// Widens each ASCII character to one UTF-16 unit and ends the text with a zero. The text may hold
// at most 255 characters, as the length is not checked here; units after the terminator keep their
// old content.
void setField(char16_t (&field)[256], const std::string& ascii)
{
    std::size_t i = 0;
    for (; i < ascii.size(); ++i)
        field[i] = static_cast<char16_t>(ascii[i]);
    field[i] = u'\0';
}

struct Keys {
    std::vector<KettleworkParams> writes;
    std::vector<KettleworkParams> reads;
};

// Every key that a benchmark reads or writes is seeded, so the engine holds
// the same keys whatever the array's size. A write puts back the value that
// the key already holds, and a read writes the value its record already holds.
Keys& keys()
{
    // Built once, on the first call, together with the seeding of the engine. The vectors are not
    // resized afterwards, so the pointers that records() hands out stay valid for the whole run.
    static Keys built = [] {
        const auto count = static_cast<std::size_t>(kRecordCounts.back());
        Keys k;
        k.writes.resize(count);
        k.reads.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto number = static_cast<std::uint16_t>(kFirstKey + i);
            // The product is cut to 16 bits, so the words spread over the whole range: record 0
            // gets 1, record 1 gets 7920 (0x1ef0), record 10 gets 79191 - 65536 = 13655 (0x3557).
            // The odd factor keeps them distinct.
            const auto word = static_cast<std::uint16_t>(i * 7919u + 1u);
            char value[16];
            std::snprintf(value, sizeof value, "0x%x", static_cast<unsigned>(word));
            // Both lists get the same fields but stay separate arrays, so a read that fills in
            // values does not touch the records that the writes send.
            for (KettleworkParams* record : {&k.writes[i], &k.reads[i]}) {
                *record = KettleworkParams{};
                setField(record->name, "key" + std::to_string(number));
                setField(record->value, value);
                setField(record->address, std::to_string(number));
                setField(record->format, "word");
                setField(record->numWords, "1");
                setField(record->shadowed, "0");
                setField(record->wordIndex, "0");
                setField(record->highBit, "0");
                setField(record->lowBit, "0");
            }
            // Room for one word: leastRead refuses a result longer than keyValSize, so a read
            // record left at zero would fail.
            k.reads[i].keyValSize = 1;
            testengine::seedKey(number, {word});
        }
        return k;
    }();
    return built;
}

// ---- A host's least work for one "word" record, on its own records, whose
// numbers it wrote itself: plain digit loops, no checks of sign or space.

std::uint32_t decimalOf(const char16_t* units)
{
    // Stops at the first unit that is not a digit, so the terminator ends it and an empty field
    // gives 0. Nothing guards against overflow, as the numbers come from keys().
    std::uint32_t value = 0;
    for (; *units >= u'0' && *units <= u'9'; ++units)
        value = value * 10 + static_cast<std::uint32_t>(*units - u'0');
    return value;
}

// The value of one hexadecimal digit in either case, or -1 for any other unit; hexOf relies on the
// -1 to stop at the terminator.
int hexDigitOf(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

std::uint32_t hexOf(const char16_t* units)
{
    // The second unit is looked at only when the first is '0', so an empty field is not read past
    // its terminator. Only a lowercase "0x" is skipped, the form that keys() and writeHex produce.
    if (units[0] == u'0' && units[1] == u'x')
        units += 2;
    std::uint32_t value = 0;
    for (int digit = hexDigitOf(*units); digit >= 0; digit = hexDigitOf(*++units))
        value = value * 16 + static_cast<std::uint32_t>(digit);
    return value;
}

// "0x" and the word in lowercase hexadecimal without leading zeros.
void writeHex(char16_t* field, std::uint16_t word)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    // Starts at the highest of the four digits and steps down past zeros: 0x01ef skips one digit
    // and gives "0x1ef". The loop ends at shift 0 whatever the digit, so a zero word still gives
    // "0x0". At most seven units are written, the terminator included.
    int shift = 12;
    while (shift > 0 && (word >> shift) == 0)
        shift -= 4;
    *field++ = u'0';
    *field++ = u'x';
    for (; shift >= 0; shift -= 4)
        *field++ = kDigits[(word >> shift) & 0xF];
    *field = u'\0';
}

// Parses address and word count, reads, and writes the first word back into the record. On failure
// it returns false and leaves the value as it was.
bool leastRead(KettleworkParams& record, std::uint32_t handle)
{
    constexpr std::uint32_t kMostWords = 8;
    const auto key = static_cast<std::uint16_t>(decimalOf(record.address));
    const std::uint32_t count = decimalOf(record.numWords);
    std::uint16_t words[kMostWords];
    std::uint16_t length = 0;
    // The count is checked before psRead runs, since the engine fills a buffer of kMostWords words
    // on the stack. A result with no word, or with more than the record has room for, counts as a
    // failure too.
    if (count == 0 || count > kMostWords ||
        psRead(handle, key, kReadStore, static_cast<std::int32_t>(count), words, &length) != 1 || length == 0 ||
        length > record.keyValSize)
        return false;
    writeHex(record.value, words[0]);
    return true;
}

// Sends exactly one word, whatever numWords says, which suits the "word" records that keys()
// builds.
bool leastWrite(const KettleworkParams& record, std::uint32_t handle)
{
    const auto key = static_cast<std::uint16_t>(decimalOf(record.address));
    const auto word = static_cast<std::uint16_t>(hexOf(record.value));
    return psWrite(handle, key, kWriteStore, 1, &word) == 1;
}

// ---- The two operations, each side.

struct Read {
    // Read and Write offer the same static members, so the templates below take either one as
    // Operation and the calls are resolved at compile time, with no dispatch cost in the timed
    // loops.
    static KettleworkParams* records() { return keys().reads.data(); }
    static bool facade(IKettleworksImpl* settings, KettleworkParams* records, unsigned int count)
    {
        return settings->ReadPSKeyStore(records, count, -1) == Marrowfinch::DM::DMResult_Success;
    }
    static bool least(KettleworkParams& record, std::uint32_t handle) { return leastRead(record, handle); }
    // Picks the journal entries that sameWork compares; opening and closing the engine are left
    // out of that comparison.
    static constexpr testengine::Operation kEngineCall = testengine::Operation::Read;
    // Tells sameWork to blank the values first, so that a read which fills in nothing is not
    // mistaken for a correct one.
    static constexpr bool kFillsValue = true;
};

// The counterpart of Read; its facade and least take the records as const, since a write leaves
// them unchanged.
struct Write {
    static KettleworkParams* records() { return keys().writes.data(); }
    static bool facade(IKettleworksImpl* settings, const KettleworkParams* records, unsigned int count)
    {
        return settings->WritePSKeyStore(records, count, -1) == Marrowfinch::DM::DMResult_Success;
    }
    static bool least(const KettleworkParams& record, std::uint32_t handle) { return leastWrite(record, handle); }
    static constexpr testengine::Operation kEngineCall = testengine::Operation::Write;
    static constexpr bool kFillsValue = false;
};

// ---- The library's records of one operation, read back once from the file
// and split into the calls that write them again.

struct RecordCall {
    // One call of LogWriter_debug with its arguments ready, so that replaying it costs no
    // formatting on the direct side.
    std::string message;
    // Points into the set kept by sourcePath, which owns the path; many calls share one string.
    const std::string* file;
    std::string line;

    void write() const { LogWriter_debug(message.c_str(), file->c_str(), line.c_str()); }
};

struct OperationRecords {
    std::vector<RecordCall> opening;    // before the first record's
    std::vector<RecordCall> closing;    // after the last record's
    std::vector<RecordCall> perRecord;  // callsPerRecord for each record, in order
    // Also the stride into perRecord: with 3 calls per record, record 2 owns the entries 6, 7 and
    // 8.
    std::size_t callsPerRecord = 0;

    // The index must be below the number of records captured, which is the largest of
    // kRecordCounts; it is not checked.
    void writeRecord(std::size_t index) const
    {
        const RecordCall* call = perRecord.data() + index * callsPerRecord;
        for (const RecordCall* end = call + callsPerRecord; call != end; ++call)
            call->write();
    }
};

// A path whose base name is the one in a record; the library's own file when
// the record names one of its device sources.
const std::string* sourcePath(const std::string& baseName)
{
    // A set never moves its elements when others are added, so the returned address stays valid
    // until the program ends. A name seen before yields the string already stored.
    static std::set<std::string> paths;
    return &*paths.insert(std::string(KETTLEWORKS_DEVICE_SOURCE_DIR) + "/" + baseName).first;
}

// "DEBUG|" and the record text: the base name in 18 columns, a blank, the
// line in 4 columns, the message.
std::optional<RecordCall> recordCallOf(const std::string& written)
{
    const std::string prefix = "DEBUG|";
    if (written.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string text = written.substr(prefix.size());
    // Without a blank, find returns npos, and the minimum turns that into the end of the text; the
    // check of lineStart below then rejects the record.
    const std::size_t baseEnd = std::min(text.find(' '), text.size());
    // A 14-character name is padded to 18 columns, so the line number starts at column 19, counted
    // from 0. A 22-character name overruns its columns and pushes the number to 23.
    const std::size_t lineStart = std::max<std::size_t>(baseEnd, 18) + 1;
    if (baseEnd == 0 || lineStart > text.size())
        return std::nullopt;
    std::size_t lineEnd = lineStart;
    while (lineEnd < text.size() && text[lineEnd] >= '0' && text[lineEnd] <= '9')
        ++lineEnd;
    // A short line number is padded too: "87" at column 19 puts the message at 23, while a
    // five-digit number puts it at 24. A message start equal to the text's length is allowed and
    // means an empty message.
    const std::size_t messageStart = lineStart + std::max<std::size_t>(lineEnd - lineStart, 4);
    if (lineEnd == lineStart || messageStart > text.size())
        return std::nullopt;
    return RecordCall{text.substr(messageStart), sourcePath(text.substr(0, baseEnd)),
                      text.substr(lineStart, lineEnd - lineStart)};
}

// Converts the lines from "from" up to but not including "to". It stops at the first line that
// does not parse, with the calls before it already appended.
bool appendCalls(const std::vector<std::string>& lines, std::size_t from, std::size_t to,
                 std::vector<RecordCall>& calls)
{
    for (std::size_t i = from; i < to; ++i) {
        std::optional<RecordCall> call = recordCallOf(lines[i]);
        if (!call) {
            std::cerr << "not a DEBUG record of the device code: " << lines[i] << '\n';
            return false;
        }
        calls.push_back(std::move(*call));
    }
    return true;
}

// Empties the file first, so the result holds the lines of this run alone. A failed run gives an
// empty list, which the callers treat as a mismatch. Needs the file appender selected, as setDebug
// does.
std::vector<std::string> writtenBy(bool (*run)(unsigned int), unsigned int count)
{
    truncateRecords();
    if (!run(count))
        return {};
    return writtenLines(Appender::File);
}

// The records of an empty array are those of the engine's opening and
// closing; a full array writes the same number for each of its records.
template <typename Operation>
bool captureRecords(OperationRecords& records)
{
    // Captures nothing, so it converts to the plain function pointer that writtenBy takes.
    auto run = [](unsigned int count) { return Operation::facade(getKettleworks(), Operation::records(), count); };
    const auto all = static_cast<unsigned int>(kRecordCounts.back());
    const std::vector<std::string> empty = writtenBy(run, 0);
    const std::vector<std::string> full = writtenBy(run, all);
    std::size_t opening = 0;
    // The lines that both runs share at the start are the opening; what is left of the empty run
    // is the closing. With 5 lines for the empty run, 3 of them shared, the closing has 2.
    while (opening < empty.size() && opening < full.size() && empty[opening] == full[opening])
        ++opening;
    const std::size_t closing = empty.size() - opening;
    // The size test comes first: it keeps the subtraction from wrapping and ensures that full has
    // enough lines to step back over the closing. For example, 5 lines against 40005 leave 40000,
    // or 4 for each of 10000 records.
    const bool split = full.size() > empty.size() && (full.size() - empty.size()) % all == 0 &&
                       std::equal(empty.begin() + static_cast<std::ptrdiff_t>(opening), empty.end(),
                                  full.end() - static_cast<std::ptrdiff_t>(closing));
    if (!split) {
        std::cerr << "the records of " << all << " device records do not split into equal parts\n";
        return false;
    }
    records.callsPerRecord = (full.size() - empty.size()) / all;
    // The calls are appended, not replaced, so this must run once on an empty OperationRecords.
    // Each device record keeps its own texts, since they may differ from one record to the next.
    return appendCalls(full, 0, opening, records.opening) &&
           appendCalls(full, full.size() - closing, full.size(), records.closing) &&
           appendCalls(full, opening, full.size() - closing, records.perRecord);
}

// One static object for each Operation. captureRecords fills it during registration; sameWork and
// the timed direct side only read it.
template <typename Operation>
OperationRecords& recordsOf()
{
    static OperationRecords records;
    return records;
}

// ---- Benchmarks.

// The engine journals every call; the journal is emptied outside the timing
// so that it does not grow across the run.
class JournalTrim {
public:
    explicit JournalTrim(benchmark::State& state) : state_(state) { testengine::clearJournal(); }

    // Takes the number of engine calls just made. Pausing the timer has a cost of its own, so it
    // happens only once 50000 calls have gathered: on every fifth iteration for arrays of 10000
    // records, but only on every 4167th for the facade with 10.
    void add(std::size_t calls)
    {
        calls_ += calls;
        if (calls_ < kLimit)
            return;
        state_.PauseTiming();
        testengine::clearJournal();
        state_.ResumeTiming();
        calls_ = 0;
    }

private:
    static constexpr std::size_t kLimit = 50000;
    benchmark::State& state_;
    std::size_t calls_ = 0;
};

// Keeps one engine open for the lifetime of the object. Copying is deleted so that the handle is
// closed exactly once.
class OpenEngine {
public:
    OpenEngine() : handle_(openTestEngine(2, kDevice, 0, 1000, 1000)) {}
    ~OpenEngine() { closeTestEngine(handle_); }
    OpenEngine(const OpenEngine&) = delete;
    OpenEngine& operator=(const OpenEngine&) = delete;

    std::uint32_t handle() const { return handle_; }

private:
    std::uint32_t handle_;
};

// Puts the logger into the state that a run or a check starts from. The file is emptied last, once
// the appender and level are in place.
void setDebug(bool debug)
{
    useAppender(Appender::File);
    LogWriter_setLogLevel(debug ? LogLevel_Debug : LogLevel_Info);
    truncateRecords();
}

// Time per record; a time, so that the fastest repetition is also the
// smallest figure.
void perRecord(benchmark::State& state, unsigned int count)
{
    // The rate is count times iterations over the elapsed time, and kInvert turns it round: 2 ms
    // for an iteration over 1000 records shows as 2 microseconds.
    state.counters["per_record"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole array goes through one facade call per iteration; setting the level and fetching the
// settings object stay outside the timing.
template <typename Operation>
void facadeSide(benchmark::State& state, bool debug)
{
    const auto count = static_cast<unsigned int>(state.range(0));
    auto* const records = Operation::records();
    setDebug(debug);
    IKettleworksImpl* const settings = getKettleworks();
    JournalTrim trim(state);
    for (auto _ : state) {
        if (!Operation::facade(settings, records, count))
            state.SkipWithError("the device operation failed");
        // One engine call for each record, and two more for the engine that the library opens and
        // closes around the array.
        trim.add(count + 2);
    }
    perRecord(state, count);
}

template <typename Operation>
bool leastWork(decltype(Operation::records()) records, unsigned int count, std::uint32_t handle)
{
    bool succeeded = true;
    // The call stands before "&& succeeded", so every record is processed even after a failure;
    // the other order would skip the rest and shorten the work.
    for (unsigned int i = 0; i < count; ++i)
        succeeded = Operation::least(records[i], handle) && succeeded;
    return succeeded;
}

template <typename Operation>
void leastSide(benchmark::State& state)
{
    const auto count = static_cast<unsigned int>(state.range(0));
    auto* const records = Operation::records();
    setDebug(false);
    // Opened before the timed loop and closed after it, so its cost is not in the figures. The
    // JournalTrim made next also clears the opening from the journal, and hence only count calls
    // are added per iteration.
    const OpenEngine engine;
    JournalTrim trim(state);
    for (auto _ : state) {
        if (!leastWork<Operation>(records, count, engine.handle()))
            state.SkipWithError("the engine call failed");
        trim.add(count);
    }
    perRecord(state, count);
}

// The direct side with DEBUG on: opening and closing the engine belongs to the timed work here,
// unlike in leastSide. The texts must cover at least count records.
template <typename Operation>
bool leastWorkWithRecords(decltype(Operation::records()) records, unsigned int count,
                          const OperationRecords& texts)
{
    const std::uint32_t handle = openTestEngine(2, kDevice, 0, 1000, 1000);
    for (const RecordCall& call : texts.opening)
        call.write();
    bool succeeded = true;
    for (unsigned int i = 0; i < count; ++i) {
        // A record's lines go out before its engine call. The order of lines in the file is what
        // sameWork compares with the facade's.
        texts.writeRecord(i);
        succeeded = Operation::least(records[i], handle) && succeeded;
    }
    for (const RecordCall& call : texts.closing)
        call.write();
    closeTestEngine(handle);
    return succeeded;
}

template <typename Operation>
void leastWithRecordsSide(benchmark::State& state)
{
    const auto count = static_cast<unsigned int>(state.range(0));
    auto* const records = Operation::records();
    // Fetched before the loop; captureRecords must have filled it, which registerOperation ensures
    // by registering this benchmark only after a successful capture.
    const OperationRecords& texts = recordsOf<Operation>();
    setDebug(true);
    JournalTrim trim(state);
    for (auto _ : state) {
        if (!leastWorkWithRecords<Operation>(records, count, texts))
            state.SkipWithError("the engine call failed");
        trim.add(count + 2);
    }
    perRecord(state, count);
}

// ---- Checks that both sides do the same: the same engine calls with the
// same words, the same values read, and with DEBUG on the same lines.

struct EngineCall {
    std::uint16_t key;
    std::uint16_t store;
    std::int32_t length;
    std::vector<std::uint16_t> words;
    std::int64_t result;

    // Lets sameWork compare two whole lists of calls with ==, the words by content.
    bool operator==(const EngineCall& other) const
    {
        return key == other.key && store == other.store && length == other.length && words == other.words &&
               result == other.result;
    }
};

// Copies the calls of one operation and then clears the whole journal, so the next side's calls
// are not mixed with these.
std::vector<EngineCall> engineCalls(testengine::Operation operation)
{
    std::vector<EngineCall> calls;
    for (const testengine::Call& call : testengine::journal(operation))
        calls.push_back(EngineCall{call.key, call.store, call.length, call.words, call.result});
    testengine::clearJournal();
    return calls;
}

bool sameValues(const std::vector<KettleworkParams>& facade, const std::vector<KettleworkParams>& direct)
{
    // Compares all 256 units, also those behind the terminator; this works because both sides
    // start from identical copies. An empty facade value fails, so two reads that both filled in
    // nothing do not pass as equal.
    for (std::size_t i = 0; i < facade.size(); ++i) {
        if (facade[i].value[0] == u'\0' ||
            !std::equal(std::begin(facade[i].value), std::end(facade[i].value), std::begin(direct[i].value)))
            return false;
    }
    return true;
}

template <typename Operation>
bool sameWork(const char* name)
{
    // Works on copies, so that blanking the values leaves the shared records of keys() intact for
    // the benchmarks.
    std::vector<KettleworkParams> facadeRecords(Operation::records(), Operation::records() + kCheckedRecords);
    if (Operation::kFillsValue) {
        for (KettleworkParams& record : facadeRecords)
            std::fill(std::begin(record.value), std::end(record.value), u'\0');
    }
    // Copied only after the blanking, so both sides start with the same content.
    std::vector<KettleworkParams> directRecords = facadeRecords;

    setDebug(false);
    testengine::clearJournal();
    const bool facadeSucceeded = Operation::facade(getKettleworks(), facadeRecords.data(), kCheckedRecords);
    const std::vector<EngineCall> facadeCalls = engineCalls(Operation::kEngineCall);
    bool directSucceeded = false;
    {
        const OpenEngine engine;
        // Drops what opening the engine journaled, leaving the direct calls to start from an empty
        // journal.
        testengine::clearJournal();
        directSucceeded = leastWork<Operation>(directRecords.data(), kCheckedRecords, engine.handle());
    }
    const std::vector<EngineCall> directCalls = engineCalls(Operation::kEngineCall);

    setDebug(true);
    // These two runs use the shared records, the same ones whose texts captureRecords stored, so
    // equal lines can be expected.
    const std::vector<std::string> facadeLines = writtenBy(
        [](unsigned int count) { return Operation::facade(getKettleworks(), Operation::records(), count); },
        kCheckedRecords);
    // Replays the first three records' share of the texts captured from the full array, which also
    // shows that a record's lines do not depend on the array's size.
    const std::vector<std::string> directLines = writtenBy(
        [](unsigned int count) {
            return leastWorkWithRecords<Operation>(Operation::records(), count, recordsOf<Operation>());
        },
        kCheckedRecords);
    testengine::clearJournal();

    // The size check keeps two empty lists of calls from counting as a match; the check for empty
    // lines below does the same when both logged runs fail.
    const bool sameCalls = facadeSucceeded && directSucceeded && facadeCalls.size() == kCheckedRecords &&
                           facadeCalls == directCalls;
    const bool sameRecords = !facadeLines.empty() && facadeLines == directLines;
    if (!sameCalls)
        std::cerr << name << ": the direct work fails or makes other engine calls\n";
    if (!sameValues(facadeRecords, directRecords))
        std::cerr << name << ": the direct work writes other values\n";
    if (!sameRecords) {
        std::cerr << name << ": the direct work writes other records; the facade's:\n";
        for (const std::string& line : facadeLines)
            std::cerr << "  " << line << '\n';
        std::cerr << "the direct ones:\n";
        for (const std::string& line : directLines)
            std::cerr << "  " << line << '\n';
    }
    return sameCalls && sameValues(facadeRecords, directRecords) && sameRecords;
}

void withCounts(benchmark::internal::Benchmark* benchmark)
{
    // Each count becomes a run of its own, and the benchmark functions read it back through
    // state.range(0).
    for (const int count : kRecordCounts)
        benchmark->Arg(count);
    withFastest(benchmark)->MinTime(0.12);
}

template <typename Operation>
bool registerOperation(const std::string& name)
{
    // DEBUG must be on before the capture, or there would be no lines to split. The capture in
    // turn comes before sameWork, which replays its texts; when either fails, nothing is
    // registered for this operation.
    setDebug(true);
    if (!captureRecords<Operation>(recordsOf<Operation>()) || !sameWork<Operation>(name.c_str()))
        return false;
    // The trailing argument is handed to facadeSide as its debug flag; the direct sides need none,
    // as each sets its own level.
    withCounts(benchmark::RegisterBenchmark((name + "/DebugOff/Facade").c_str(), facadeSide<Operation>, false));
    withCounts(benchmark::RegisterBenchmark((name + "/DebugOff/Direct").c_str(), leastSide<Operation>));
    withCounts(benchmark::RegisterBenchmark((name + "/DebugOn/Facade").c_str(), facadeSide<Operation>, true));
    withCounts(benchmark::RegisterBenchmark((name + "/DebugOn/Direct").c_str(), leastWithRecordsSide<Operation>));
    return true;
}

}  // namespace

bool registerDeviceBenchmarks()
{
    // Builds the records and seeds the engine before the first capture uses them.
    keys();
    // When the read operation fails its checks, the write operation is neither checked nor
    // registered.
    const bool registered = registerOperation<Read>(kDeviceOperations[0]) &&
                            registerOperation<Write>(kDeviceOperations[1]);
    // Restores the Info level and empties the file and the journal on success and failure alike,
    // so no trace of the checks carries over.
    setDebug(false);
    testengine::clearJournal();
    return registered;
}

}  // namespace bench
