#ifndef KETTLEWORKS_BENCH_BENCHMARKS_H
#define KETTLEWORKS_BENCH_BENCHMARKS_H

// The benchmarks, registered in pairs: the library's call beside the
// strongest code a host could write directly on the same dependency, named
// "<comparison>/Facade" and "<comparison>/Direct"; the device operations
// with the record count as argument.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

namespace bench {

inline constexpr int kThreads = 8;
inline constexpr std::array<int, 4> kRecordCounts = {10, 100, 1000, 10000};

// The comparisons of single records.
inline constexpr char kDisabledRecord[] = "DisabledRecord";
inline constexpr char kEnabledRecordFile[] = "EnabledRecord/File";
inline constexpr char kEnabledRecordBuffered[] = "EnabledRecord/BufferedIO";
inline constexpr char kEnabledRecordNotAscii[] = "EnabledRecord/NotAscii";
inline constexpr char kThreadsComparison[] = "EnabledRecordThreads";
inline constexpr char kThreadsFile[] = "EnabledRecordThreads/File";
inline constexpr char kThreadsBuffered[] = "EnabledRecordThreads/BufferedIO";

// The device comparisons: "<operation>/Debug<Off|On>/<Facade|Direct>/<count>".
inline constexpr std::array<const char*, 2> kDeviceOperations = {"ReadPSKeyStore", "WritePSKeyStore"};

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

// Each writes one record each way first (or a few arrays of them) and
// returns false when the facade's records and the direct ones differ, so that
// a pair would not compare like with like. The record benchmarks start the
// facade, so they are registered first.
bool registerRecordBenchmarks();
bool registerDeviceBenchmarks();

}  // namespace bench

#endif
