#ifndef KETTLEWORKS_BENCH_BENCHMARKS_H
#define KETTLEWORKS_BENCH_BENCHMARKS_H

// The benchmarks, registered in pairs: the library's call beside the closest
// code a host could write directly, named "<comparison>/Facade" and
// "<comparison>/Direct" (device operations: "<operation>/Facade/Debug<On|Off>"
// and "<operation>/Direct", with the record count as argument).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

namespace bench {

inline constexpr int kThreads = 8;
inline constexpr std::array<int, 4> kRecordCounts = {10, 100, 1000, 10000};

// The statistic of a single thread's figures: the fastest repetition, as
// whatever else runs on the machine only ever adds time.
inline double fastest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

inline benchmark::internal::Benchmark* withFastest(benchmark::internal::Benchmark* benchmark)
{
    return benchmark->ComputeStatistics("min", fastest);
}

// Threads that contend for a lock do not settle the same way each time, so
// both sides of that comparison get more repetitions and are judged by the
// median one.
inline constexpr int kThreadRepetitions = 9;
inline const char kThreadsComparison[] = "EnabledRecordThreads";

// Writes one record each way first and returns false when the facade's line
// and the direct one differ, so that the pair would not compare like with
// like. Starts the facade.
bool registerRecordBenchmarks(const std::filesystem::path& recordsFile);

void registerDeviceBenchmarks();

}  // namespace bench

#endif
