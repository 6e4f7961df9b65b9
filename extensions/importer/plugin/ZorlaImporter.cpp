// The plug-in's entry points: the exported factory, the instance record and
// the interface table the indexing host drives.
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

#include "extensions/importer/ImporterAbi.h"
#include "extensions/importer/plugin/ImportMetadata.h"
#include "extensions/importer/plugin/PlugInRegistry.h"

#define ZORLA_EXPORT __attribute__((visibility("default")))

namespace zorla::importer {
namespace {

// The host reads only the first field; the rest is ours. The count is atomic
// because a host may hand one instance to several indexing threads.
struct ImporterInstance {
  const ZorlaImporterInterface* interface;
  ZorlaUUIDBytes factoryId;
  std::atomic<std::uint32_t> refCount;
};
static_assert(offsetof(ImporterInstance, interface) == 0);

ImporterInstance* instanceOf(void* pointer) {
  assert(pointer != nullptr);
  return static_cast<ImporterInstance*>(pointer);
}

std::uint32_t AddRef(void* pointer) {
  return instanceOf(pointer)->refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t Release(void* pointer) {
  ImporterInstance* instance = instanceOf(pointer);
  const std::uint32_t before = instance->refCount.fetch_sub(1, std::memory_order_acq_rel);
  assert(before > 0);
  if (before != 1) return before - 1;
  // Removing an entry that exists never allocates, so this cannot throw.
  registry::removeInstanceForFactory(instance->factoryId);
  instance->~ImporterInstance();
  std::free(instance);
  return 0;
}

ZorlaStatus QueryInterface(void* pointer, ZorlaUUIDBytes interfaceId, void** out) {
  // A null out-location cannot receive anything; no reference is taken.
  if (out == nullptr) return ZORLA_E_POINTER;
  if (interfaceId == importerInterfaceId || interfaceId == baseInterfaceId) {
    AddRef(pointer);
    *out = pointer;
    return ZORLA_S_OK;
  }
  *out = nullptr;
  return ZORLA_E_NOINTERFACE;
}

bool GetMetadataForFile(void* /*instance*/, ZorlaAttributeSink* attributes, const char* /*contentType*/,
                        const char* path) {
  return ZorlaImportMetadata(attributes, path);
}

const ZorlaImporterInterface importerInterface{
    nullptr, QueryInterface, AddRef, Release, GetMetadataForFile,
};

}  // namespace
}  // namespace zorla::importer

extern "C" ZORLA_EXPORT void* ZorlaImporterFactory(void* /*allocator*/, const ZorlaUUIDBytes* typeId) {
  using namespace zorla::importer;
  if (typeId == nullptr || !(*typeId == importerTypeId)) return nullptr;
  void* memory = std::malloc(sizeof(ImporterInstance));
  if (memory == nullptr) return nullptr;
  try {
    zorla::importer::registry::addInstanceForFactory(importerFactoryId);
  } catch (const std::exception&) {
    std::free(memory);
    return nullptr;
  }
  return new (memory) ImporterInstance{&importerInterface, importerFactoryId, {1}};
}

extern "C" ZORLA_EXPORT std::uint32_t ZorlaPlugInInstanceCount(const ZorlaUUIDBytes* factoryId) {
  if (factoryId == nullptr) return 0;
  return zorla::importer::registry::instanceCount(*factoryId);
}
