#pragma once
// The plug-in's own record of live instances per factory. A host asks for the
// count (ZorlaPlugInInstanceCount) before it unloads the library, so code that
// an instance still points into is never unmapped.
#include <cstdint>

#include "extensions/importer/ImporterAbi.h"

namespace zorla::importer::registry {

// Both may throw std::bad_alloc; nothing is changed then.
void addInstanceForFactory(const ZorlaUUIDBytes& factoryId);
void removeInstanceForFactory(const ZorlaUUIDBytes& factoryId);

std::uint32_t instanceCount(const ZorlaUUIDBytes& factoryId);

}  // namespace zorla::importer::registry
