/*
 * Turns date-time text into millisecond UTC time points and back. Parsing moves a cursor strictly
 * left to right through date, "T", time, optional fraction and a mandatory "Z" or numeric offset,
 * and gives up with nullopt at the first mismatch. The clock and calendar ranges are tested only
 * once the whole text has matched, and then the offset is taken off. Formatting splits a time
 * point into a day and a time of day.
 */
#include "projectmodel/Iso8601.h"

#include <cstdio>

namespace zorla::iso8601 {

namespace {

using namespace std::chrono;

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  // Takes exactly `count` digits. On failure neither the position nor `out` has changed.
  bool digits(std::size_t count, int& out) {
    if (text_.size() - pos_ < count) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    pos_ += count;
    out = value;
    return true;
  }

  bool literal(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Lower case is allowed for the "T" and "Z" designators.
  bool designator(char upper) { return literal(upper) || literal(static_cast<char>(upper - 'A' + 'a')); }

  bool atEnd() const { return pos_ == text_.size(); }

  std::optional<char> peek() const {
    if (atEnd()) return std::nullopt;
    return text_[pos_];
  }

  void advance() { ++pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<Time> parse(std::string_view text) {
  Cursor c(text);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!c.digits(4, y) || !c.literal('-') || !c.digits(2, mo) || !c.literal('-') || !c.digits(2, d)) {
    return std::nullopt;
  }
  if (!c.designator('T')) return std::nullopt;
  if (!c.digits(2, h) || !c.literal(':') || !c.digits(2, mi) || !c.literal(':') || !c.digits(2, s)) {
    return std::nullopt;
  }

  int millis = 0;
  if (c.literal('.')) {
    int fractionDigits = 0;
    while (auto ch = c.peek()) {
      if (*ch < '0' || *ch > '9') break;
      // Digits past the third are consumed but not used: ".1259" gives 125. The padding loop below
      // turns ".5" into 500.
      if (fractionDigits < 3) millis = millis * 10 + (*ch - '0');
      ++fractionDigits;
      c.advance();
    }
    if (fractionDigits == 0) return std::nullopt;
    for (int i = fractionDigits; i < 3; ++i) millis *= 10;
  }

  int offsetMinutes = 0;
  if (!c.designator('Z')) {
    int sign = 0;
    if (c.literal('+')) {
      sign = 1;
    } else if (c.literal('-')) {
      sign = -1;
    } else {
      return std::nullopt;
    }
    int oh = 0, om = 0;
    if (!c.digits(2, oh) || !c.literal(':') || !c.digits(2, om)) return std::nullopt;
    if (oh > 23 || om > 59) return std::nullopt;
    // The sign covers the minutes too: "-05:30" gives -330, and subtracting that at the end moves
    // the time forward to UTC.
    offsetMinutes = sign * (oh * 60 + om);
  }
  if (!c.atEnd()) return std::nullopt;

  // Second 60 is a leap second; it lands on the first second of the next minute.
  if (h > 23 || mi > 59 || s > 60) return std::nullopt;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // This has to precede sys_days, which would carry 2023-02-29 over into 1 March instead of
  // failing.
  if (!date.ok()) return std::nullopt;

  const auto local = sys_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{millis};
  return time_point_cast<milliseconds>(local - minutes{offsetMinutes});
}

std::string format(Time time, bool fractional) {
  // floor rounds towards the past, so the time of day is not negative before 1970: -1 ms becomes
  // 1969-12-31, 23:59:59.999.
  const auto dayStart = floor<days>(time);
  const year_month_day date{dayStart};
  const hh_mm_ss<milliseconds> clock{time - dayStart};
  char buffer[48];
  const int y = static_cast<int>(date.year());
  const unsigned mo = static_cast<unsigned>(date.month()), d = static_cast<unsigned>(date.day());
  const long h = clock.hours().count(), mi = clock.minutes().count(), s = clock.seconds().count();
  if (fractional) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ", y, mo, d, h, mi, s,
                  static_cast<long>(clock.subseconds().count()));
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ", y, mo, d, h, mi, s);
  }
  return buffer;
}

}  // namespace zorla::iso8601
