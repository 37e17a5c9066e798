// Runs the benchmark pairs and prints each comparison as a ratio of the two
// sides, measured in the same run: absolute times drift on a shared machine,
// the ratio much less.

#include "BenchFolders.h"
#include "Benchmarks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

struct Figures {
    double cpuNs = 0;   // per iteration
    double realNs = 0;  // per iteration; with threads, per record of any thread
};

// The statistic that judges a benchmark: see Benchmarks.h.
std::string judgingStatistic(const std::string& functionName)
{
    return functionName.rfind(std::string(bench::kThreadsComparison) + "/", 0) == 0 ? "median" : "min";
}

// Keeps the judging repetition of each benchmark (or its only run), and shows
// only those, in the order of registration once all have run: random
// interleaving reports them in its own order.
class JudgingReporter : public benchmark::ConsoleReporter {
public:
    JudgingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        const bool repeated = std::any_of(runs.begin(), runs.end(),
                                          [](const Run& run) { return run.run_type == Run::RT_Aggregate; });
        for (const Run& run : runs) {
            const bool wanted = repeated ? run.run_type == Run::RT_Aggregate &&
                                               run.aggregate_name == judgingStatistic(run.run_name.function_name)
                                         : run.run_type == Run::RT_Iteration;
            if (!wanted)
                continue;
            shown_.push_back(run);
            if (run.error_occurred)
                continue;
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty())
                key += "/" + run.run_name.args;
            results_[key] = Figures{toNs(run, run.GetAdjustedCPUTime()), toNs(run, run.GetAdjustedRealTime())};
        }
    }

    void Finalize() override
    {
        std::stable_sort(shown_.begin(), shown_.end(), [](const Run& a, const Run& b) {
            return a.family_index != b.family_index ? a.family_index < b.family_index
                                                    : a.per_family_instance_index < b.per_family_instance_index;
        });
        ConsoleReporter::ReportRuns(shown_);
        shown_.clear();
    }

    const Figures* find(const std::string& key) const
    {
        const auto found = results_.find(key);
        return found != results_.end() && found->second.cpuNs > 0 && found->second.realNs > 0 ? &found->second
                                                                                                : nullptr;
    }

private:
    static double toNs(const Run& run, double value)
    {
        return value * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }

    std::vector<Run> shown_;
    std::map<std::string, Figures> results_;
};

struct Verdict {
    std::string label;
    double figure = 0;
    bool atMost = true;  // the figure must not exceed the goal, else not fall below it
    double goal = 0;
    bool measured = false;
};

int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// Single records: facade/direct CPU time per record. With threads: records
// per second of the facade over those of the direct side, from real time.
void addRecord(std::vector<Verdict>& verdicts, const JudgingReporter& reporter, const std::string& label,
               const std::string& comparison, bool throughput, double goal)
{
    Verdict verdict{label, 0, !throughput, goal, false};
    const Figures* facade = reporter.find(comparison + "/Facade");
    const Figures* direct = reporter.find(comparison + "/Direct");
    if (facade != nullptr && direct != nullptr) {
        verdict.figure = throughput ? direct->realNs / facade->realNs : facade->cpuNs / direct->cpuNs;
        verdict.measured = true;
    }
    verdicts.push_back(verdict);
}

// Prints the per-record CPU cost of each array size beside the direct calls',
// and judges its spread from the cheapest to the dearest size.
void addDevice(std::vector<Verdict>& verdicts, const JudgingReporter& reporter, const std::string& operation,
               bool debug)
{
    const std::string label = operation + ", DEBUG " + (debug ? "on" : "off");
    const std::string family = operation + "/Facade/Debug" + (debug ? "On" : "Off");
    std::printf("%-28s", label.c_str());
    double cheapest = 0;
    double dearest = 0;
    bool complete = true;
    for (const int count : bench::kRecordCounts) {
        const Figures* facade = reporter.find(family + "/" + std::to_string(count));
        const Figures* direct = reporter.find(operation + "/Direct/" + std::to_string(count));
        if (facade == nullptr || direct == nullptr) {
            std::printf("  %20s", "-");
            complete = false;
            continue;
        }
        const double perRecord = facade->cpuNs / count;
        std::printf("  %7.0f ns (x%6.1f)", perRecord, facade->cpuNs / direct->cpuNs);
        cheapest = cheapest == 0 ? perRecord : std::min(cheapest, perRecord);
        dearest = std::max(dearest, perRecord);
    }
    std::printf("\n");
    verdicts.push_back(Verdict{label + ": dearest/cheapest cost per record, 10 to 10,000 records",
                               complete ? dearest / cheapest : 0, true, 1.25, complete});
}

}  // namespace

int main(int argc, char** argv)
{
    bench::BenchFolders folders;
    if (!bench::registerRecordBenchmarks(folders.recordsFile()))
        return 1;
    bench::registerDeviceBenchmarks();

    // Defaults that the command line can override: five repetitions of every
    // benchmark in random order, so that drift falls on both sides of a pair.
    std::vector<char*> arguments{argv[0]};
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    arguments.insert(arguments.end(), {repetitions, interleaving, aggregates});
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;

    JudgingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nCPU time per record of the device operations (in brackets: facade/direct psRead or psWrite)\n"
                "%-28s", "");
    for (const int records : bench::kRecordCounts)
        std::printf("  %20s", (std::to_string(records) + " records").c_str());
    std::printf("\n");
    std::vector<Verdict> verdicts;
    addRecord(verdicts, reporter, "disabled record: LogWriter_debug / boost::mutex + isDebugEnabled, CPU time",
              "DisabledRecord", false, 1.30);
    addRecord(verdicts, reporter, "enabled record, 1 thread: LogWriter_info / LOG4CXX_INFO, CPU time",
              "EnabledRecord", false, 1.10);
    addRecord(verdicts, reporter,
              "enabled record, " + std::to_string(bench::kThreads) +
                  " threads: LogWriter_info / LOG4CXX_INFO, records per second",
              "EnabledRecordThreads", true, 0.90);
    for (const char* operation : {"ReadPSKeyStore", "WritePSKeyStore"})
        for (const bool debug : {false, true})
            addDevice(verdicts, reporter, operation, debug);

    std::printf("\nSummary (fastest repetition; with threads, the median one; %d cores)\n", cores());
    std::printf("%-82s %6s  %-7s  %s\n", "comparison", "figure", "goal", "result");
    for (const Verdict& verdict : verdicts) {
        const bool met = verdict.measured && (verdict.atMost ? verdict.figure <= verdict.goal
                                                             : verdict.figure >= verdict.goal);
        std::printf("%-82s %6.2f  %s %.2f  %s\n", verdict.label.c_str(), verdict.figure,
                    verdict.atMost ? "<=" : ">=", verdict.goal,
                    !verdict.measured ? "NOT RUN" : met ? "PASS" : "MISS");
    }
    return 0;
}
