#ifndef KETTLEWORKS_BENCH_BENCHLOG_H
#define KETTLEWORKS_BENCH_BENCHLOG_H

// The facade's logger as a host reaches it directly, which of the two
// configured appenders it writes through, and what they wrote. Used outside
// the timed loops, after the facade has started.

#include <log4cxx/logger.h>

#include <string>
#include <vector>

namespace bench {

enum class Appender { File, BufferedIO };

const log4cxx::LoggerPtr& facadeLogger();

// Makes the facade's logger write through this appender and no other.
void useAppender(Appender appender);

// Lines of the appender's file, "LEVEL|record text"; a buffered appender's
// pending records are written out first.
std::vector<std::string> writtenLines(Appender appender);

}  // namespace bench

#endif
