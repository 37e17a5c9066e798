#ifndef KETTLEWORKS_BENCH_BENCHFOLDERS_H
#define KETTLEWORKS_BENCH_BENCHFOLDERS_H

// The benchmark process's own folders: a temporary root with HOME,
// XDG_DATA_HOME and XDG_CONFIG_DIRS inside it, the current directory moved
// there, and a log configuration with two FileAppenders of the layout
// "%p|%m%n": "Records", the default kind, on the facade's logger, and
// "BufferedRecords", with BufferedIO, held by a logger of its own until a
// benchmark moves it onto the facade's logger (see BenchLog.h). The facade
// reads its configuration on its first call and never again, so this is set
// up before any LogWriter call.

#include <filesystem>

namespace bench {

class BenchFolders {
public:
    BenchFolders();
    ~BenchFolders();
    BenchFolders(const BenchFolders&) = delete;
    BenchFolders& operator=(const BenchFolders&) = delete;

private:
    std::filesystem::path previousDir_;
    std::filesystem::path root_;
};

inline constexpr char kRecordsAppender[] = "Records";
inline constexpr char kBufferedRecordsAppender[] = "BufferedRecords";
// The logger that keeps the buffered appender while the facade's logger
// writes through the other one.
inline constexpr char kBufferedHolderLogger[] = "kettleworks.bench.buffered";

// The files of the two appenders.
const std::filesystem::path& recordsFile();
const std::filesystem::path& bufferedRecordsFile();

// Empties both appenders' files, so that they do not grow across the run; the
// appenders opened them for appending, so their next records land at the
// start.
void truncateRecords();

}  // namespace bench

#endif
