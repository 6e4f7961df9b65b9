/*
 * Checks the reading and writing of date-times as points in time with millisecond precision.
 * Accepted texts are compared with times built from a calendar day plus an offset, so the expected
 * values do not rely on the parser. Refused texts are either incomplete, wrongly punctuated or out
 * of range, and formatting is checked by its text and by parsing it back.
 */
#include "projectmodel/Iso8601.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorla {
namespace {

using namespace std::chrono;

// The offset may be negative, which is how the last millisecond before 1970 is written.
iso8601::Time at(sys_days day, milliseconds offset) { return time_point_cast<milliseconds>(day + offset); }

TEST(Iso8601, acceptsBothInternetDateTimeForms) {
  const auto may1 = sys_days{2024y / May / 1};
  struct Case {
    const char* text;
    iso8601::Time expected;
  };
  // Zone offsets are taken away to reach UTC: 10:20:30 at -00:30 is 10:50:30. Digits past the
  // milliseconds are cut off, and a leap second, 23:59:60, becomes midnight of the next day.
  const std::vector<Case> cases = {
      {"2024-05-01T10:20:30Z", at(may1, 10h + 20min + 30s)},
      {"2024-05-01T10:20:30.125Z", at(may1, 10h + 20min + 30s + 125ms)},
      {"2024-05-01T10:20:30.5+02:00", at(may1, 8h + 20min + 30s + 500ms)},
      {"2024-05-01T10:20:30.123456789-00:30", at(may1, 10h + 50min + 30s + 123ms)},
      {"2024-05-01t10:20:30z", at(may1, 10h + 20min + 30s)},
      {"2024-02-29T00:00:00Z", at(sys_days{2024y / February / 29}, 0ms)},
      {"2016-12-31T23:59:60Z", at(sys_days{2017y / January / 1}, 0ms)},
      {"1969-12-31T23:59:59.999Z", at(sys_days{1970y / January / 1}, -1ms)},
  };
  for (const auto& c : cases) EXPECT_EQ(iso8601::parse(c.text), c.expected) << c.text;
}

TEST(Iso8601, refusesEveryLessCompleteOrMalformedForm) {
  for (const char* text : {
           "", "2024-05-01", "2024-05-01T10:20:30", "2024-05-01T10:20Z", "2024-05-01T10Z", "20240501T102030Z",
           "2024-05-01 10:20:30Z", "2024-5-01T10:20:30Z", "2024-05-01T10:20:30.Z", "2024-05-01T10:20:30+0200",
           "2024-05-01T10:20:30+02", "2024-05-01T10:20:30Z ", " 2024-05-01T10:20:30Z", "2024-05-01T10:20:30ZZ",
           "2023-02-29T00:00:00Z", "2024-13-01T00:00:00Z", "2024-00-01T00:00:00Z", "2024-05-32T00:00:00Z",
           "2024-05-01T24:00:00Z", "2024-05-01T10:60:00Z", "2024-05-01T10:20:61Z", "2024-05-01T10:20:30+24:00",
           "2024-05-01T10:20:30+02:60", "+2024-05-01T10:20:30Z", "2024-05-01T10:20:30,5Z",
       }) {
    EXPECT_FALSE(iso8601::parse(text)) << text;
  }
}

TEST(Iso8601, formatsUtcAndRoundTrips) {
  // 45 ms must be written as .045; without the padding it would read back as 450 ms.
  const auto t = at(sys_days{2026y / October / 31}, 1h + 2min + 3s + 45ms);
  EXPECT_EQ(iso8601::format(t), "2026-10-31T01:02:03.045Z");
  EXPECT_EQ(iso8601::format(t, false), "2026-10-31T01:02:03Z");
  EXPECT_EQ(iso8601::parse(iso8601::format(t)), t);
}

}  // namespace
}  // namespace zorla
