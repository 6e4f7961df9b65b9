#pragma once
// Fields of a /proc/PID/stat line. A process chooses its own name, which
// sits in parentheses as field 2 and may hold spaces and ")": the fields
// after it are counted from the last ")".
#include <optional>
#include <string_view>

namespace zorla::ProcessStat {

// Field `number` as proc(5) counts them (3 is the state, 4 the parent, 22
// the start time); none for the name, fields before it, or past the line's end.
std::optional<std::string_view> field(std::string_view stat, int number);

}  // namespace zorla::ProcessStat
