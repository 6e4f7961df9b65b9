/*
 * Walks the words after the last ")" without copying them, so the result points into the caller's
 * text and must not outlive it.
 */
#include "main/delivery/ProcessStat.h"

namespace zorla::ProcessStat {

std::optional<std::string_view> field(std::string_view stat, int number) {
  constexpr std::string_view kSpace = " \t\n";
  const auto close = stat.rfind(')');
  if (number < 3 || close == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  // For "7 (a) b) S 1", field 3 is "S" and field 4 is "1".
  for (int at = 3;; ++at) {
    const std::size_t start = rest.find_first_not_of(kSpace);
    if (start == std::string_view::npos) return std::nullopt;
    std::size_t end = rest.find_first_of(kSpace, start);
    if (end == std::string_view::npos) end = rest.size();
    if (at == number) return rest.substr(start, end - start);
    rest.remove_prefix(end);
  }
}

}  // namespace zorla::ProcessStat
