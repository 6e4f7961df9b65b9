// The page's delivery reply, as any JSON value it could send. A reply is
// either refused as the one invalid-document error or decoded into bytes whose
// encoding is as long as its data; the shared file's name made from it is one plain
// file name with the extension of its type.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/delivery/DeliveryReply.h"
#include "projectmodel/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorla;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::parseFragment(text, 64);
  if (!value) return 0;
  auto checked = DeliveryReply::check(std::optional<json::Value>(value.value()));
  if (!checked) {
    if (!(checked.error() == DeliveryReply::invalid())) std::abort();
    return 0;
  }
  const auto& delivered = checked.value();
  const auto& object = value.value().get_object();
  // The decoder lets unused low bits of the last group pass, so the data
  // need not be the canonical encoding; its length must match.
  if (Base64::encode(delivered.bytes).size() != object.at("data").get_string().size()) std::abort();
  const std::string file = DeliveryReply::shareFileName(delivered.name, delivered.mime);
  if (file.find('/') != std::string::npos || file.find('\0') != std::string::npos) std::abort();
  if (!file.ends_with(DeliveryReply::extension(delivered.mime))) std::abort();
  if (file == "." || file == "..") std::abort();
  return 0;
}
