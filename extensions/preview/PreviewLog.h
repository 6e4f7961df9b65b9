#pragma once
// Where the preview's one line per served request goes. Production writes to
// the system log (the journal on systemd desktops); tests inject a recorder.
#include <string_view>

namespace zorla {

struct LogEntry {
  std::string_view subsystem;
  std::string_view category;
  std::string_view message;
};

// Called from whichever thread served the request; implementations must be
// safe to call from several threads at once.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void log(const LogEntry& entry) = 0;
};

// syslog(3) at notice level: "SUBSYSTEM[CATEGORY]: MESSAGE".
class SyslogSink final : public LogSink {
 public:
  void log(const LogEntry& entry) override;
};

}  // namespace zorla
