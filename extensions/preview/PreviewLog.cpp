#include "extensions/preview/PreviewLog.h"

#include <syslog.h>

#include <string>

namespace zorla {

void SyslogSink::log(const LogEntry& entry) {
  std::string line(entry.subsystem);
  line += '[';
  line += entry.category;
  line += "]: ";
  line += entry.message;
  // The text is data, never a format.
  ::syslog(LOG_USER | LOG_NOTICE, "%s", line.c_str());
}

}  // namespace zorla
