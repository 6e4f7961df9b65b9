#pragma once
// Reads one project file and writes its search attributes into the host's
// dictionary. Every value is computed before the first attribute is written,
// so a failure leaves the dictionary exactly as it was.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "extensions/importer/ImporterAbi.h"
#include "projectmodel/IxaIndexReader.h"

namespace zorla::importer {

using AttributeValue = std::variant<std::string, std::vector<std::string>, double, IxaDate>;

struct Attribute {
  const char* key = nullptr;
  AttributeValue value;
};

// The attributes of a project read for the index, in the order they are
// written, each present only under its condition.
std::vector<Attribute> projectAttributes(const IxaIndexEntry& entry);

}  // namespace zorla::importer

// True when attributes were written; false (the dictionary untouched) when the
// file cannot be read or is not a project. Never throws.
bool ZorlaImportMetadata(ZorlaAttributeSink* attributes, const char* path);
