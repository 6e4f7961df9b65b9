#pragma once
// The page's answer to a print or share request: a name, one of three MIME
// types and the export's bytes as strict Base64. Everything else about the
// answer is ignored; the MIME type is not matched against the request.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla {

struct DeliveredExport {
  std::string name;
  std::string mime;
  std::string bytes;
};

namespace DeliveryReply {

inline constexpr std::string_view kPdf = "application/pdf";
inline constexpr std::string_view kPng = "image/png";
inline constexpr std::string_view kProject = "application/vnd.zorla.project+json";
// "data" must be shorter than this, in bytes of its text.
inline constexpr std::size_t kDataLimit = 150'000'000;

// "The editor returned an invalid document.", code 1.
Error invalid();

// Checks, in order: an object; "name" a string; "mime" a string and one of
// the three types; "data" a string, under the limit, strict Base64. The
// first failure is invalid().
Result<DeliveredExport> check(const std::optional<json::Value>& value);

// ".png", ".pdf", else ".ixa".
std::string_view extension(std::string_view mime);

// The shared file's name: the last path component of `name` with "/" and
// NUL made "-", less its extension ("Zorla" when nothing is left), plus the
// extension of `mime`.
std::string shareFileName(std::string_view name, std::string_view mime);

}  // namespace DeliveryReply

}  // namespace zorla
