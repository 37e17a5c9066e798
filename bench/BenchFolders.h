#ifndef KETTLEWORKS_BENCH_BENCHFOLDERS_H
#define KETTLEWORKS_BENCH_BENCHFOLDERS_H

// The benchmark process's own folders: a temporary root with HOME,
// XDG_DATA_HOME and XDG_CONFIG_DIRS inside it, the current directory moved
// there, and a log configuration whose one appender is a FileAppender with
// the layout "%p|%m%n". The facade reads its configuration on its first call
// and never again, so this is set up before any LogWriter call.

#include <filesystem>

namespace bench {

class BenchFolders {
public:
    BenchFolders();
    ~BenchFolders();
    BenchFolders(const BenchFolders&) = delete;
    BenchFolders& operator=(const BenchFolders&) = delete;

    const std::filesystem::path& recordsFile() const { return recordsFile_; }

private:
    std::filesystem::path previousDir_;
    std::filesystem::path root_;
    std::filesystem::path recordsFile_;
};

// Empties the appender's file, so that it does not grow across the run; the
// appender opened it for appending, so its next record lands at the start.
void truncateRecords();

}  // namespace bench

#endif
