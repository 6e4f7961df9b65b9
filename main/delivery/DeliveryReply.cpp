#include "main/delivery/DeliveryReply.h"

#include <algorithm>

#include "projectmodel/Base64.h"

namespace zorla::DeliveryReply {

Error invalid() { return Error::own("The editor returned an invalid document.", 1); }

Result<DeliveredExport> check(const std::optional<json::Value>& value) {
  if (!value || !value->is_object()) return invalid();
  const json::Object& object = value->get_object();
  auto name = json::stringMember(object, "name");
  if (!name) return invalid();
  auto mime = json::stringMember(object, "mime");
  if (!mime || (*mime != kPdf && *mime != kPng && *mime != kProject)) return invalid();
  auto data = json::stringMember(object, "data");
  if (!data || data->size() >= kDataLimit) return invalid();
  auto bytes = Base64::decode(*data);
  if (!bytes) return invalid();
  return DeliveredExport{std::string(*name), std::string(*mime), std::move(*bytes)};
}

std::string_view extension(std::string_view mime) {
  if (mime == kPng) return ".png";
  if (mime == kPdf) return ".pdf";
  return ".ixa";
}

namespace {

// The last component as a path library names it: trailing slashes do not
// count, and a name of slashes only is "/".
std::string_view lastComponent(std::string_view name) {
  if (name.empty()) return name;
  std::size_t end = name.find_last_not_of('/');
  if (end == std::string_view::npos) return "/";
  name = name.substr(0, end + 1);
  std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Drops the text from the last "." on, unless that dot begins the name
// (".hidden" has no extension).
std::string withoutExtension(std::string name) {
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  return name;
}

}  // namespace

std::string shareFileName(std::string_view name, std::string_view mime) {
  std::string base(lastComponent(name));
  // A NUL would end the path early in the system call, as a slash would
  // change its folder.
  std::replace(base.begin(), base.end(), '/', '-');
  std::replace(base.begin(), base.end(), '\0', '-');
  base = withoutExtension(std::move(base));
  if (base.empty()) base = "Zorla";
  return base + std::string(extension(mime));
}

}  // namespace zorla::DeliveryReply
