// Single records: the facade's LogWriter_debug and LogWriter_info beside the
// least a host does on log4cxx directly for the same record: a lock of its
// own and log4cxx's inline level test for a disabled one; forcedLogLS of a
// text made beforehand, at a level fetched once, for an enabled one, written
// by the same appender into the same file.

#include "BenchFolders.h"
#include "BenchLog.h"
#include "Benchmarks.h"

#include "LogWriter.h"

#include <benchmark/benchmark.h>
#include <boost/thread/mutex.hpp>
#include <log4cxx/helpers/transcoder.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/location/locationinfo.h>

#include <iostream>
#include <string>
#include <vector>

namespace bench {
namespace {

const char kMessage[] = "Device session opened, 17 keys queued for the next write";
// UTF-8, which log4cxx decodes from the locale's character set.
const char kNotAsciiMessage[] = u8"Gerät geöffnet, 17 Schlüssel für den nächsten Schreibvorgang";
const char kCallerFile[] = "/home/builder/src/host/HostSession.cpp";
const char kCallerLine[] = "214";

// What the facade makes of the caller's arguments: the direct side logs the
// same text, so both write the same line.
std::string recordText(const char* message)
{
    std::string base = "HostSession.cpp";
    base.resize(18, ' ');
    std::string line = kCallerLine;
    line.resize(4, ' ');
    return base + ' ' + line + message;
}

struct RecordPair {
    const char* comparison;
    Appender appender;
    const char* message;
    log4cxx::LogString directText;  // recordText, decoded once into log4cxx's own text
};

RecordPair makePair(const char* comparison, Appender appender, const char* message)
{
    RecordPair pair{comparison, appender, message, {}};
    log4cxx::helpers::Transcoder::decode(recordText(message), pair.directText);
    return pair;
}

const log4cxx::LevelPtr& infoLevel()
{
    static const log4cxx::LevelPtr level = log4cxx::Level::getInfo();
    return level;
}

// Run in thread 0 before the timed loop, which every thread enters together.
void prepare(benchmark::State& state, Appender appender)
{
    if (state.thread_index() != 0)
        return;
    facadeLogger()->setLevel(infoLevel());
    useAppender(appender);
    truncateRecords();
}

void disabledFacade(benchmark::State& state)
{
    prepare(state, Appender::File);
    for (auto _ : state)
        LogWriter_debug(kMessage, kCallerFile, kCallerLine);
}

// The host's own lock, uncontended in this benchmark.
boost::mutex hostMutex;

// The test that log4cxx's own macros make: the logger's cached threshold
// inline, the full test only when the threshold lets the level through.
bool directDisabled(const log4cxx::LoggerPtr& logger)
{
    boost::mutex::scoped_lock lock(hostMutex);
    return log4cxx::Logger::isDebugEnabledFor(logger);
}

void disabledDirect(benchmark::State& state)
{
    prepare(state, Appender::File);
    const log4cxx::LoggerPtr& logger = facadeLogger();
    for (auto _ : state)
        benchmark::DoNotOptimize(directDisabled(logger));
}

void enabledFacade(benchmark::State& state, const RecordPair* pair)
{
    prepare(state, pair->appender);
    const char* const message = pair->message;
    for (auto _ : state)
        LogWriter_info(message, kCallerFile, kCallerLine);
}

// The host's location of its logging statement, made once.
const log4cxx::spi::LocationInfo& directLocation()
{
    static const log4cxx::spi::LocationInfo location = LOG4CXX_LOCATION;
    return location;
}

void enabledDirect(benchmark::State& state, const RecordPair* pair)
{
    prepare(state, pair->appender);
    const log4cxx::Logger& logger = *facadeLogger();
    const log4cxx::LevelPtr& level = infoLevel();
    const log4cxx::spi::LocationInfo& location = directLocation();
    const log4cxx::LogString& text = pair->directText;
    for (auto _ : state)
        logger.forcedLogLS(level, text, location);
}

bool reportMismatch(const char* comparison, const std::string& expected, const std::vector<std::string>& lines)
{
    std::cerr << comparison << ": the facade and the direct code were each to write\n  " << expected
              << "\nthe file holds\n";
    for (const std::string& line : lines)
        std::cerr << "  " << line << '\n';
    return false;
}

bool writeSameLine(const RecordPair& pair)
{
    useAppender(pair.appender);
    truncateRecords();
    LogWriter_info(pair.message, kCallerFile, kCallerLine);
    facadeLogger()->forcedLogLS(infoLevel(), pair.directText, directLocation());
    const std::string expected = "INFO|" + recordText(pair.message);
    const std::vector<std::string> lines = writtenLines(pair.appender);
    return lines == std::vector<std::string>{expected, expected} || reportMismatch(pair.comparison, expected, lines);
}

bool writeNothingWhenDisabled()
{
    useAppender(Appender::File);
    truncateRecords();
    LogWriter_debug(kMessage, kCallerFile, kCallerLine);
    if (!directDisabled(facadeLogger()) && writtenLines(Appender::File).empty())
        return true;
    std::cerr << kDisabledRecord << ": a record at DEBUG was written, or log4cxx finds DEBUG enabled\n";
    return false;
}

}  // namespace

bool registerRecordBenchmarks()
{
    LogWriter_getLogLevel();  // starts the facade; its start-up record goes to the file
    facadeLogger()->setLevel(infoLevel());

    static const std::vector<RecordPair> single = {
        makePair(kEnabledRecordFile, Appender::File, kMessage),
        makePair(kEnabledRecordBuffered, Appender::BufferedIO, kMessage),
        makePair(kEnabledRecordNotAscii, Appender::File, kNotAsciiMessage),
    };
    static const std::vector<RecordPair> threaded = {
        makePair(kThreadsFile, Appender::File, kMessage),
        makePair(kThreadsBuffered, Appender::BufferedIO, kMessage),
    };
    bool same = writeNothingWhenDisabled();
    for (const std::vector<RecordPair>* pairs : {&single, &threaded})
        for (const RecordPair& pair : *pairs)
            same = writeSameLine(pair) && same;
    if (!same)
        return false;

    withFastest(benchmark::RegisterBenchmark((std::string(kDisabledRecord) + "/Facade").c_str(), disabledFacade))
        ->MinTime(0.1);
    withFastest(benchmark::RegisterBenchmark((std::string(kDisabledRecord) + "/Direct").c_str(), disabledDirect))
        ->MinTime(0.1);
    for (const RecordPair& pair : single) {
        const std::string name = pair.comparison;
        withFastest(benchmark::RegisterBenchmark((name + "/Facade").c_str(), enabledFacade, &pair))->MinTime(0.2);
        withFastest(benchmark::RegisterBenchmark((name + "/Direct").c_str(), enabledDirect, &pair))->MinTime(0.2);
    }
    // Threads logging at once: real time, as waiting threads use no CPU. Its
    // time per iteration is that of one record of any thread, one over the
    // records per second.
    for (const RecordPair& pair : threaded) {
        const std::string name = pair.comparison;
        for (auto* registered : {benchmark::RegisterBenchmark((name + "/Facade").c_str(), enabledFacade, &pair),
                                 benchmark::RegisterBenchmark((name + "/Direct").c_str(), enabledDirect, &pair)})
            registered->Threads(kThreads)->UseRealTime()->Repetitions(kThreadRepetitions)->MinTime(0.2);
    }
    return true;
}

}  // namespace bench
