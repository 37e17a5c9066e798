// Single records: the facade's LogWriter_debug and LogWriter_info beside a
// host's own boost::mutex and LOG4CXX_INFO on the facade's logger, written by
// the same FileAppender into the same file.

#include "BenchFolders.h"
#include "Benchmarks.h"

#include "LogWriter.h"

#include <benchmark/benchmark.h>
#include <boost/thread/mutex.hpp>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {
namespace {

const char kMessage[] = "Device session opened, 17 keys queued for the next write";
const char kCallerFile[] = "/home/builder/src/host/HostSession.cpp";
const char kCallerLine[] = "214";

const log4cxx::LoggerPtr& facadeLogger()
{
    static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("com.marrowfinch.utility.logwriter");
    return logger;
}

// What the facade makes of the caller's arguments, built once: the direct
// side logs the same text, so both records have the same length.
const std::string& directText()
{
    static const std::string text = [] {
        std::string base = "HostSession.cpp";
        base.resize(18, ' ');
        std::string line = kCallerLine;
        line.resize(4, ' ');
        return base + ' ' + line + kMessage;
    }();
    return text;
}

// Run in thread 0 before the timed loop, which every thread enters together.
void prepare(benchmark::State& state)
{
    if (state.thread_index() != 0)
        return;
    facadeLogger()->setLevel(log4cxx::Level::getInfo());
    truncateRecords();
}

void disabledFacade(benchmark::State& state)
{
    prepare(state);
    for (auto _ : state)
        LogWriter_debug(kMessage, kCallerFile, kCallerLine);
}

void disabledDirect(benchmark::State& state)
{
    prepare(state);
    static boost::mutex mutex;
    const log4cxx::LoggerPtr& logger = facadeLogger();
    for (auto _ : state) {
        boost::mutex::scoped_lock lock(mutex);
        benchmark::DoNotOptimize(logger->isDebugEnabled());
    }
}

void enabledFacade(benchmark::State& state)
{
    prepare(state);
    for (auto _ : state)
        LogWriter_info(kMessage, kCallerFile, kCallerLine);
}

void enabledDirect(benchmark::State& state)
{
    prepare(state);
    const log4cxx::LoggerPtr& logger = facadeLogger();
    const char* const text = directText().c_str();
    for (auto _ : state)
        LOG4CXX_INFO(logger, text);
}

std::vector<std::string> readLines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

bool registerRecordBenchmarks(const std::filesystem::path& recordsFile)
{
    facadeLogger()->setLevel(log4cxx::Level::getInfo());
    LogWriter_info(kMessage, kCallerFile, kCallerLine);
    LOG4CXX_INFO(facadeLogger(), directText());
    const std::vector<std::string> lines = readLines(recordsFile);
    // The start-up record comes first.
    if (lines.size() != 3 || lines[1] != lines[2]) {
        std::cerr << "the facade's record and the direct one differ:\n";
        for (const std::string& line : lines)
            std::cerr << "  " << line << '\n';
        return false;
    }

    withFastest(benchmark::RegisterBenchmark("DisabledRecord/Facade", disabledFacade))->MinTime(0.1);
    withFastest(benchmark::RegisterBenchmark("DisabledRecord/Direct", disabledDirect))->MinTime(0.1);
    withFastest(benchmark::RegisterBenchmark("EnabledRecord/Facade", enabledFacade))->MinTime(0.2);
    withFastest(benchmark::RegisterBenchmark("EnabledRecord/Direct", enabledDirect))->MinTime(0.2);
    // Threads logging at once: real time, as waiting threads use no CPU. Its
    // time per iteration is that of one record of any thread, one over the
    // records per second.
    for (const auto& [side, function] : {std::pair{"Facade", enabledFacade}, std::pair{"Direct", enabledDirect}}) {
        benchmark::RegisterBenchmark((std::string(kThreadsComparison) + "/" + side).c_str(), function)
            ->Threads(kThreads)
            ->UseRealTime()
            ->Repetitions(kThreadRepetitions)
            ->MinTime(0.2);
    }
    return true;
}

}  // namespace bench
