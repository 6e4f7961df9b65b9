/*
 * Keeps one scheme and one receiver, which a new registration replaces, and posts each matching
 * link to the main queue.
 */
#include "main/links/DesktopLinks.h"

#include <algorithm>
#include <utility>

namespace zorla {

namespace {

bool sameLetters(char a, char b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(a) == lower(b);
}

}  // namespace

void DesktopLinks::deliverLinks(std::string_view scheme, std::function<void(std::string)> receive) {
  scheme_ = std::string(scheme) + ":";
  receive_ = std::move(receive);
}

bool DesktopLinks::offer(std::string_view text) {
  if (!receive_ || text.size() < scheme_.size()) return false;
  if (!std::equal(scheme_.begin(), scheme_.end(), text.begin(), sameLetters)) return false;
  // The closure owns copies of the receiver and the text, so neither a later registration nor the
  // caller's buffer can affect it.
  queue_.post([receive = receive_, link = std::string(text)] { receive(link); });
  return true;
}

}  // namespace zorla
