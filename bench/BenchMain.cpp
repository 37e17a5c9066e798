// Runs the benchmark pairs and prints each comparison as a ratio of the two
// sides, measured in the same run: absolute times drift on a shared machine,
// the ratio much less.

#include "BenchFolders.h"
#include "Benchmarks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

// Times in nanoseconds, whatever unit the benchmark itself reports in.
struct Figures {
    double cpuNs = 0;   // per iteration
    double realNs = 0;  // per iteration; with threads, per record of any thread
};

// The statistic that judges a benchmark: see Benchmarks.h.
std::string judgingStatistic(const std::string& functionName)
{
    // rfind with position 0 is a prefix test, and the added slash stops a longer name with the
    // same beginning from matching. "min" is not among the library's built-in aggregates, so a
    // benchmark judged by it has to register that statistic itself; otherwise nothing is kept for
    // it and its comparison ends as NOT RUN.
    return functionName.rfind(std::string(bench::kThreadsComparison) + "/", 0) == 0 ? "median" : "min";
}

// Keeps the judging repetition of each benchmark (or its only run), and shows
// only those, in the order of registration once all have run: random
// interleaving reports them in its own order.
class JudgingReporter : public benchmark::ConsoleReporter {
public:
    // Colour is used only when standard output is a terminal, so redirected output holds no escape
    // codes.
    JudgingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // A batch with aggregates contributes only its judging statistic. A batch without them, as
        // with a single repetition, contributes its plain iteration runs.
        const bool repeated = std::any_of(runs.begin(), runs.end(),
                                          [](const Run& run) { return run.run_type == Run::RT_Aggregate; });
        for (const Run& run : runs) {
            const bool wanted = repeated ? run.run_type == Run::RT_Aggregate &&
                                               run.aggregate_name == judgingStatistic(run.run_name.function_name)
                                         : run.run_type == Run::RT_Iteration;
            if (!wanted)
                continue;
            shown_.push_back(run);
            // A failed run is still shown, but it leaves no figures, so find returns null for it.
            if (run.error_occurred)
                continue;
            // The key is the function name plus its arguments, such as "<family>/Facade/10", and
            // leaves out the other parts of the run name, such as the repetitions. recordVerdict
            // and deviceRow build the same strings, so a change here must be matched there.
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty())
                key += "/" + run.run_name.args;
            results_[key] = Figures{toNs(run, run.GetAdjustedCPUTime()), toNs(run, run.GetAdjustedRealTime())};
        }
    }

    void Finalize() override
    {
        // The family index follows registration order, and the instance index orders the argument
        // values within one family.
        std::stable_sort(shown_.begin(), shown_.end(), [](const Run& a, const Run& b) {
            return a.family_index != b.family_index ? a.family_index < b.family_index
                                                    : a.per_family_instance_index < b.per_family_instance_index;
        });
        // The qualified call reaches the base class's printing; an unqualified one would come back
        // to the override above and only collect the runs again.
        ConsoleReporter::ReportRuns(shown_);
        shown_.clear();
    }

    // Returns null for an unknown key and also for a time that is not positive, so callers can
    // divide by either figure. The pointer refers into results_ and must not outlive the reporter.
    const Figures* find(const std::string& key) const
    {
        const auto found = results_.find(key);
        return found != results_.end() && found->second.cpuNs > 0 && found->second.realNs > 0 ? &found->second
                                                                                                : nullptr;
    }

private:
    // The multiplier is the number of units in a second: 2.5 us gives 2.5 * 1e9 / 1e6 = 2500 ns.
    static double toNs(const Run& run, double value)
    {
        return value * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }

    std::vector<Run> shown_;
    std::map<std::string, Figures> results_;
};

enum class Goal { AtMost, AtLeast, Within, None };

// One row of the summary table. Verdicts are built by position in braces, so the order of the
// fields matters.
struct Verdict {
    std::string label;
    std::string facade;  // the two sides' figures behind the ratio, where there is one pair
    std::string direct;
    double figure = 0;
    Goal kind = Goal::AtMost;
    double goal = 0;  // Within: the largest distance from 1
    bool measured = false;

    bool met() const
    {
        switch (kind) {
        case Goal::AtMost: return figure <= goal;
        case Goal::AtLeast: return figure >= goal;
        // A goal of 0.25 accepts figures from 0.75 to 1.25.
        case Goal::Within: return std::fabs(figure - 1) <= goal;
        case Goal::None: return true;
        }
        return false;
    }

    std::string goalText() const
    {
        char text[32];
        switch (kind) {
        case Goal::AtMost: std::snprintf(text, sizeof text, "<= %.2f", goal); break;
        case Goal::AtLeast: std::snprintf(text, sizeof text, ">= %.2f", goal); break;
        case Goal::Within: std::snprintf(text, sizeof text, "1 +-%.2f", goal); break;
        case Goal::None: std::snprintf(text, sizeof text, "none"); break;
        }
        return text;
    }

    const char* result() const
    {
        // This test comes first because an unmeasured figure is 0, which would pass any AtMost
        // goal.
        if (!measured)
            return "NOT RUN";
        if (kind == Goal::None)
            return "REPORTED";
        return met() ? "PASS" : "MISS";
    }
};

// Counts the cores this process may run on, which can be fewer than the machine has; 0 means the
// query failed.
int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// The unit follows the size: 1500 becomes "1.50 us" and 2500000 becomes "2.50 ms".
std::string timeText(double ns)
{
    char text[32];
    if (ns < 1000)
        std::snprintf(text, sizeof text, "%.1f ns", ns);
    else if (ns < 1e6)
        std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    return text;
}

// Turns time per record into records per second: 250 ns gives "4000000/s". The argument must not
// be 0, which find ensures.
std::string rateText(double nsPerRecord)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f/s", 1e9 / nsPerRecord);
    return text;
}

// Single records: facade/direct CPU time per record. With threads: records
// per second of the facade over those of the direct side, from real time.
Verdict recordVerdict(const JudgingReporter& reporter, const std::string& label, const std::string& comparison,
                      bool throughput, Goal kind, double goal)
{
    // Starts as unmeasured, so the early return below yields a NOT RUN row with empty sides.
    Verdict verdict{label, "", "", 0, kind, goal, false};
    const Figures* facade = reporter.find(comparison + "/Facade");
    const Figures* direct = reporter.find(comparison + "/Direct");
    if (facade == nullptr || direct == nullptr)
        return verdict;
    verdict.measured = true;
    if (throughput) {
        // Rates are the inverse of times, so the facade's rate over the direct rate is the direct
        // time over the facade's. With 200 ns direct and 250 ns facade the figure is 0.80, below a
        // goal of 0.90.
        verdict.figure = direct->realNs / facade->realNs;
        verdict.facade = rateText(facade->realNs);
        verdict.direct = rateText(direct->realNs);
    } else {
        verdict.figure = facade->cpuNs / direct->cpuNs;
        verdict.facade = timeText(facade->cpuNs);
        verdict.direct = timeText(direct->cpuNs);
    }
    return verdict;
}

// Both vectors run parallel to kRecordCounts.
struct DeviceRow {
    std::vector<double> facadePerRecord;  // one per record count; 0 where not run
    std::vector<double> directPerRecord;
};

DeviceRow deviceRow(const JudgingReporter& reporter, const std::string& family)
{
    DeviceRow row;
    for (const int count : bench::kRecordCounts) {
        const Figures* facade = reporter.find(family + "/Facade/" + std::to_string(count));
        const Figures* direct = reporter.find(family + "/Direct/" + std::to_string(count));
        // If either side is missing, both entries become 0. Readers of the row therefore need to
        // test only the facade's entry before dividing by the direct one.
        const bool both = facade != nullptr && direct != nullptr;
        // The benchmark's time covers a whole array, so it is divided by the number of records in
        // it.
        row.facadePerRecord.push_back(both ? facade->cpuNs / count : 0);
        row.directPerRecord.push_back(both ? direct->cpuNs / count : 0);
    }
    return row;
}

void printDeviceRow(const std::string& label, const std::string& directLabel, const DeviceRow& row)
{
    std::printf("%-34s", label.c_str());
    for (std::size_t i = 0; i < row.facadePerRecord.size(); ++i) {
        // Comparing with exactly 0 works because 0 is stored only as the marker for a missing
        // pair; find lets through positive times only.
        if (row.facadePerRecord[i] == 0)
            std::printf("  %21s", "-");
        else
            std::printf("  %9s (x%7.2f)", timeText(row.facadePerRecord[i]).c_str(),
                        row.facadePerRecord[i] / row.directPerRecord[i]);
    }
    std::printf("\n%-34s", ("  " + directLabel).c_str());
    for (const double perRecord : row.directPerRecord)
        std::printf("  %21s", perRecord == 0 ? "-" : timeText(perRecord).c_str());
    std::printf("\n");
}

// The dearest ratio over all array sizes against its goal, and the growth of
// the ratio from the smallest array to the largest.
void addDevice(std::vector<Verdict>& verdicts, const JudgingReporter& reporter, const std::string& operation,
               bool debug)
{
    const std::string label = operation + ", DEBUG " + (debug ? "on" : "off");
    const std::string directLabel = debug ? "least work + the same records" : "least work";
    const DeviceRow row = deviceRow(reporter, operation + (debug ? "/DebugOn" : "/DebugOff"));
    printDeviceRow(label, directLabel, row);

    Verdict dearest{label + ": device / " + directLabel + ", dearest array", "", "", 0, Goal::AtMost,
                    debug ? 1.30 : 4.0, false};
    // Needs at least one record count, since the subtraction would wrap around on an empty row.
    const std::size_t last = row.facadePerRecord.size() - 1;
    bool complete = true;
    for (std::size_t i = 0; i <= last; ++i) {
        // A missing size is skipped for the dearest ratio, which then covers the sizes that ran,
        // but it leaves the growth verdict unmeasured.
        if (row.facadePerRecord[i] == 0) {
            complete = false;
            continue;
        }
        const double ratio = row.facadePerRecord[i] / row.directPerRecord[i];
        // The first ratio found is taken unconditionally; later ones replace it only when larger,
        // together with the two times behind it.
        if (!dearest.measured || ratio > dearest.figure) {
            dearest.figure = ratio;
            dearest.facade = timeText(row.facadePerRecord[i]);
            dearest.direct = timeText(row.directPerRecord[i]);
            dearest.measured = true;
        }
    }
    verdicts.push_back(dearest);

    // The label names 10 and 10,000 records, while the figure uses the first and last entries of
    // kRecordCounts, so the two must be kept in step.
    Verdict growth{label + ": that ratio at 10,000 records / at 10", "", "", 0, Goal::Within, 0.25, complete};
    if (complete) {
        // Ratios of 3.0 at the smallest array and 3.3 at the largest give 1.10, which lies within
        // the goal.
        growth.figure = (row.facadePerRecord[last] / row.directPerRecord[last]) /
                        (row.facadePerRecord[0] / row.directPerRecord[0]);
    }
    verdicts.push_back(growth);
}

}  // namespace

int main(int argc, char** argv)
{
    // A host in a UTF-8 locale: log4cxx decodes narrow texts from it and
    // encodes its files into it.
    std::setlocale(LC_ALL, "C.UTF-8");
    // Constructed before the benchmarks are registered or run, so that the environment is in place
    // before the facade's first call. Its destructor removes the tree on every return from main
    // below.
    bench::BenchFolders folders;
    if (!bench::registerRecordBenchmarks() || !bench::registerDeviceBenchmarks())
        return 1;

    // Defaults that the command line can override: five repetitions of every
    // benchmark in random order, so that drift falls on both sides of a pair.
    std::vector<char*> arguments{argv[0]};
    // Writable arrays, because Initialize takes char pointers that are not const.
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    arguments.insert(arguments.end(), {repetitions, interleaving, aggregates});
    // The user's arguments come after the defaults, because the last occurrence of a flag wins.
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    // Initialize removes the flags it knows and lowers count, so whatever remains besides the
    // program name is unrecognized and ends the run.
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;

    JudgingReporter reporter;
    // Fills the reporter's results; the verdicts below look them up, so they can be built only
    // after this call.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::string threads = std::to_string(bench::kThreads) + " threads";
    std::vector<Verdict> verdicts{
        recordVerdict(reporter, "disabled record: LogWriter_debug at INFO / lock + isDebugEnabledFor, CPU",
                      bench::kDisabledRecord, false, Goal::AtMost, 1.30),
        recordVerdict(reporter, "enabled record, 1 thread, FileAppender: LogWriter_info / forcedLogLS, CPU",
                      bench::kEnabledRecordFile, false, Goal::AtMost, 1.10),
        recordVerdict(reporter, "enabled record, 1 thread, BufferedIO: LogWriter_info / forcedLogLS, CPU",
                      bench::kEnabledRecordBuffered, false, Goal::AtMost, 1.10),
        recordVerdict(reporter, "enabled record, 1 thread, not ASCII: LogWriter_info / forcedLogLS, CPU",
                      bench::kEnabledRecordNotAscii, false, Goal::AtMost, 1.10),
        recordVerdict(reporter, "enabled record, " + threads + ", FileAppender: facade / direct records/s",
                      bench::kThreadsFile, true, Goal::AtLeast, 0.90),
        recordVerdict(reporter, "enabled record, " + threads + ", BufferedIO: facade / direct records/s",
                      bench::kThreadsBuffered, true, Goal::None, 0),
    };

    std::printf("\nCPU time per record of the device operations (in brackets: facade/direct)\n%-34s", "");
    for (const int records : bench::kRecordCounts)
        std::printf("  %21s", (std::to_string(records) + " records").c_str());
    std::printf("\n");
    // Each call prints its two table lines at once and appends two verdicts, which therefore
    // follow the single-record ones in the summary.
    for (const char* operation : bench::kDeviceOperations)
        for (const bool debug : {false, true})
            addDevice(verdicts, reporter, operation, debug);

    std::printf("\nSummary (fastest repetition; with threads, the median one; %d cores)\n", cores());
    std::printf("%-84s %10s %10s %6s  %-8s  %s\n", "comparison", "facade", "direct", "ratio", "goal", "result");
    for (const Verdict& verdict : verdicts) {
        std::printf("%-84s %10s %10s %6.2f  %-8s  %s\n", verdict.label.c_str(), verdict.facade.c_str(),
                    verdict.direct.c_str(), verdict.figure, verdict.goalText().c_str(), verdict.result());
    }
    // The exit status does not depend on the verdicts; MISS and NOT RUN appear only in the table.
    return 0;
}
