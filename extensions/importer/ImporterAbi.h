#pragma once
// The binary interface between the search-index host and the importer plug-in.
// Everything crossing the shared-library boundary is plain C: a factory that
// hands out an instance whose first field points at a fixed table of function
// pointers (a COM-style interface), 16-byte identifiers and an attribute sink
// made of callbacks. The host and the plug-in each compile this header; neither
// shares memory management or C++ types with the other.
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A UUID as its 16 bytes in text order (byte 0 is the first two hex digits).
typedef struct ZorlaUUIDBytes {
  uint8_t bytes[16];
} ZorlaUUIDBytes;

typedef int32_t ZorlaStatus;
#define ZORLA_S_OK ((ZorlaStatus)0)
#define ZORLA_E_NOINTERFACE ((ZorlaStatus)0x80000004)
#define ZORLA_E_POINTER ((ZorlaStatus)0x80000005)

// A UTF-8 text with its length; not NUL-terminated.
typedef struct ZorlaText {
  const char* data;
  size_t length;
} ZorlaText;

// The host's attribute dictionary. Setting a key that is already present
// replaces its value; there is deliberately no way to remove a key.
typedef struct ZorlaAttributeSink {
  void* context;
  void (*setText)(void* context, const char* key, ZorlaText value);
  void (*setTextList)(void* context, const char* key, const ZorlaText* items, size_t count);
  void (*setNumber)(void* context, const char* key, double value);
  // Milliseconds since 1970-01-01T00:00:00Z.
  void (*setDate)(void* context, const char* key, int64_t millisecondsSinceEpoch);
} ZorlaAttributeSink;

// The importer interface. An instance pointer points at its table pointer, so
// the host calls (*(ZorlaImporterInterface**)instance)->Entry(instance, ...).
typedef struct ZorlaImporterInterface {
  void* reserved;
  ZorlaStatus (*QueryInterface)(void* instance, ZorlaUUIDBytes interfaceId, void** out);
  uint32_t (*AddRef)(void* instance);
  uint32_t (*Release)(void* instance);
  bool (*ImporterImportData)(void* instance, ZorlaAttributeSink* attributes, const char* contentType,
                             const char* path);
} ZorlaImporterInterface;

// Exported factory: a new instance (count 1) for the requested type, or null.
typedef void* (*ZorlaPlugInFactoryFunction)(void* allocator, const ZorlaUUIDBytes* typeId);

// Exported by every plug-in: how many instances made by a factory are alive.
// A host never unloads a plug-in whose factories still have instances.
typedef uint32_t (*ZorlaPlugInInstanceCountFunction)(const ZorlaUUIDBytes* factoryId);

#define ZORLA_PLUGIN_INSTANCE_COUNT_SYMBOL "ZorlaPlugInInstanceCount"

#ifdef __cplusplus
}  // extern "C"

#include <cstring>

inline bool operator==(const ZorlaUUIDBytes& a, const ZorlaUUIDBytes& b) {
  return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

namespace zorla::importer {

// The importer type and interface are the indexing host's own identifiers;
// the base interface is IUnknown's; the factory id is this importer's.
inline constexpr ZorlaUUIDBytes importerTypeId{{0x8B, 0x08, 0xC4, 0xBF, 0x41, 0x5B, 0x11, 0xD8, 0xB3, 0xF9, 0x00,
                                                0x03, 0x93, 0x67, 0x26, 0xFC}};
inline constexpr ZorlaUUIDBytes importerInterfaceId{{0x6E, 0xBC, 0x27, 0xC4, 0x89, 0x9C, 0x11, 0xD8, 0x84, 0xAE,
                                                     0x00, 0x03, 0x93, 0x67, 0x26, 0xFC}};
inline constexpr ZorlaUUIDBytes baseInterfaceId{{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00,
                                                 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr ZorlaUUIDBytes importerFactoryId{{0x84, 0xC7, 0x16, 0x8F, 0x3E, 0x2F, 0x49, 0x12, 0xBC, 0x78, 0xE6,
                                                   0x0F, 0x2E, 0x3B, 0x69, 0xA3}};

// Attribute keys, named as the indexing host names them.
inline constexpr const char* kMDItemTitle = "kMDItemTitle";
inline constexpr const char* kMDItemDescription = "kMDItemDescription";
inline constexpr const char* kMDItemKeywords = "kMDItemKeywords";
inline constexpr const char* kMDItemLayerNames = "kMDItemLayerNames";
inline constexpr const char* kMDItemFonts = "kMDItemFonts";
inline constexpr const char* kMDItemNumberOfPages = "kMDItemNumberOfPages";
inline constexpr const char* kMDItemCreator = "kMDItemCreator";
inline constexpr const char* kMDItemContentModificationDate = "kMDItemContentModificationDate";
inline constexpr const char* kMDItemTextContent = "kMDItemTextContent";

}  // namespace zorla::importer
#endif
