// ReadPSKeyStore and WritePSKeyStore over arrays of "word" records, beside
// psRead and psWrite of the same keys called directly on an open engine.

#include "BenchFolders.h"
#include "Benchmarks.h"

#include "Kettleworks.h"
#include "LogWriter.h"
#include "SimulatedEngine.h"
#include "TestEngine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {
namespace {

constexpr std::uint16_t kFirstKey = 1000;
constexpr std::uint16_t kReadStore = 7;
constexpr std::uint16_t kWriteStore = 0x80;
const char kDevice[] = "\\\\.\\DEV0";

void setField(char16_t (&field)[256], const std::string& ascii)
{
    std::size_t i = 0;
    for (; i < ascii.size(); ++i)
        field[i] = static_cast<char16_t>(ascii[i]);
    field[i] = u'\0';
}

struct Keys {
    std::vector<std::uint16_t> numbers;
    std::vector<std::uint16_t> words;
    std::vector<KettleworkParams> writes;
    std::vector<KettleworkParams> reads;
};

// Every key that a benchmark reads or writes is seeded, so the engine holds
// the same keys whatever the array's size. A read puts back the value that
// the record already holds.
Keys& keys()
{
    static Keys built = [] {
        const auto count = static_cast<std::size_t>(kRecordCounts.back());
        Keys k;
        k.writes.resize(count);
        k.reads.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto number = static_cast<std::uint16_t>(kFirstKey + i);
            const auto word = static_cast<std::uint16_t>(i * 7919u + 1u);
            k.numbers.push_back(number);
            k.words.push_back(word);
            char value[16];
            std::snprintf(value, sizeof value, "0x%x", static_cast<unsigned>(word));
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
            k.reads[i].keyValSize = 1;
            testengine::seedKey(number, {word});
        }
        return k;
    }();
    return built;
}

// The engine journals every call; the journal is emptied outside the timing
// so that it does not grow across the run.
class JournalTrim {
public:
    explicit JournalTrim(benchmark::State& state) : state_(state) { testengine::clearJournal(); }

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

void setDebug(bool debug)
{
    LogWriter_setLogLevel(debug ? LogLevel_Debug : LogLevel_Info);
    truncateRecords();
}

// Time per record; a time, so that the fastest repetition is also the
// smallest figure.
void perRecord(benchmark::State& state, unsigned int count)
{
    state.counters["per_record"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void readFacade(benchmark::State& state, bool debug)
{
    const auto count = static_cast<unsigned int>(state.range(0));
    KettleworkParams* const records = keys().reads.data();
    setDebug(debug);
    IKettleworksImpl* const settings = getKettleworks();
    JournalTrim trim(state);
    for (auto _ : state) {
        if (settings->ReadPSKeyStore(records, count, -1) != Marrowfinch::DM::DMResult_Success)
            state.SkipWithError("ReadPSKeyStore failed");
        trim.add(count + 2);
    }
    perRecord(state, count);
}

void writeFacade(benchmark::State& state, bool debug)
{
    const auto count = static_cast<unsigned int>(state.range(0));
    setDebug(debug);
    IKettleworksImpl* const settings = getKettleworks();
    JournalTrim trim(state);
    for (auto _ : state) {
        if (settings->WritePSKeyStore(keys().writes.data(), count, -1) != Marrowfinch::DM::DMResult_Success)
            state.SkipWithError("WritePSKeyStore failed");
        trim.add(count + 2);
    }
    perRecord(state, count);
}

void readDirect(benchmark::State& state)
{
    const auto count = static_cast<unsigned int>(state.range(0));
    const std::uint16_t* const numbers = keys().numbers.data();
    JournalTrim trim(state);
    for (auto _ : state) {
        const std::uint32_t handle = openTestEngine(2, kDevice, 0, 1000, 1000);
        for (unsigned int i = 0; i < count; ++i) {
            std::uint16_t word = 0;
            std::uint16_t length = 0;
            if (psRead(handle, numbers[i], kReadStore, 1, &word, &length) != 1)
                state.SkipWithError("psRead failed");
        }
        closeTestEngine(handle);
        trim.add(count + 2);
    }
    perRecord(state, count);
}

void writeDirect(benchmark::State& state)
{
    const auto count = static_cast<unsigned int>(state.range(0));
    const std::uint16_t* const numbers = keys().numbers.data();
    const std::uint16_t* const words = keys().words.data();
    JournalTrim trim(state);
    for (auto _ : state) {
        const std::uint32_t handle = openTestEngine(2, kDevice, 0, 1000, 1000);
        for (unsigned int i = 0; i < count; ++i) {
            if (psWrite(handle, numbers[i], kWriteStore, 1, &words[i]) != 1)
                state.SkipWithError("psWrite failed");
        }
        closeTestEngine(handle);
        trim.add(count + 2);
    }
    perRecord(state, count);
}

void withCounts(benchmark::internal::Benchmark* benchmark)
{
    for (const int count : kRecordCounts)
        benchmark->Arg(count);
    withFastest(benchmark)->MinTime(0.12);
}

}  // namespace

void registerDeviceBenchmarks()
{
    keys();
    withCounts(benchmark::RegisterBenchmark("ReadPSKeyStore/Facade/DebugOff", readFacade, false));
    withCounts(benchmark::RegisterBenchmark("ReadPSKeyStore/Facade/DebugOn", readFacade, true));
    withCounts(benchmark::RegisterBenchmark("ReadPSKeyStore/Direct", readDirect));
    withCounts(benchmark::RegisterBenchmark("WritePSKeyStore/Facade/DebugOff", writeFacade, false));
    withCounts(benchmark::RegisterBenchmark("WritePSKeyStore/Facade/DebugOn", writeFacade, true));
    withCounts(benchmark::RegisterBenchmark("WritePSKeyStore/Direct", writeDirect));
}

}  // namespace bench
