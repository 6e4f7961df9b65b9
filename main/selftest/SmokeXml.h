#pragma once
// Whether bytes are one well-formed XML document, read without the network
// and without loading or expanding outside entities.
#include <string_view>

namespace zorla::SmokeXml {

bool wellFormed(std::string_view bytes);

}  // namespace zorla::SmokeXml
