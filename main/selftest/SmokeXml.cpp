#include "main/selftest/SmokeXml.h"

#include <libxml/parser.h>

#include <limits>

namespace zorla::SmokeXml {

bool wellFormed(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) return false;
  // No network, no outside DTD, entities left unexpanded, and nothing printed.
  int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDocPtr doc =
      xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
  bool ok = doc != nullptr && context->wellFormed != 0;
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return ok;
}

}  // namespace zorla::SmokeXml
