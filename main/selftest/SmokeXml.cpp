#include "main/selftest/SmokeXml.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <limits>

namespace zorla::SmokeXml {

namespace {

void ignoreStructured(void*, xmlErrorPtr) {}
void ignoreGeneric(void*, const char*, ...) {}

// XML_PARSE_NOERROR only quiets the parser context's own reports; libxml2
// sends others (bad input encodings among them) to the thread's handlers,
// which print by default. Those are swapped out for the parse and put back,
// so anything else in the process that uses libxml2 keeps its own.
class QuietErrors {
 public:
  QuietErrors()
      : structured_(xmlStructuredError),
        structuredContext_(xmlStructuredErrorContext),
        generic_(xmlGenericError),
        genericContext_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(nullptr, ignoreStructured);
    xmlSetGenericErrorFunc(nullptr, ignoreGeneric);
  }
  ~QuietErrors() {
    xmlSetStructuredErrorFunc(structuredContext_, structured_);
    xmlSetGenericErrorFunc(genericContext_, generic_);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  xmlStructuredErrorFunc structured_;
  void* structuredContext_;
  xmlGenericErrorFunc generic_;
  void* genericContext_;
};

}  // namespace

bool wellFormed(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  QuietErrors quiet;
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
