#pragma once
// Loads an importer plug-in from its manifest and drives it the way the
// desktop's indexing host does: create an instance through the factory that
// the manifest registers for the importer type, ask it for the importer
// interface, drop the first reference, import, release.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "extensions/importer/AttributeTable.h"
#include "extensions/importer/ImporterAbi.h"
#include "extensions/importer/PlugInManifest.h"
#include "projectmodel/Result.h"

namespace zorla::importer {

class ImporterHost {
 public:
  // Errors: the manifest's read and parse errors, and loadError() (with the
  // loader's message as detail) when the library, its factory or its
  // instance-count function cannot be found.
  static Result<std::unique_ptr<ImporterHost>> load(const std::filesystem::path& manifestFile);

  ImporterHost(const ImporterHost&) = delete;
  ImporterHost& operator=(const ImporterHost&) = delete;
  // Unloads the library, unless instances of its factory are still alive.
  ~ImporterHost();

  // Whether the plug-in extracted attributes (false leaves the table as the
  // plug-in found it). Fails with interfaceError() when no instance or no
  // importer interface can be had.
  Result<bool> importFile(AttributeTable& attributes, const std::string& path, const std::string& contentType);

  std::uint32_t liveInstances() const;
  const PlugInManifest& manifest() const { return manifest_; }

  static Error loadError(std::string detail);
  static Error interfaceError();

 private:
  ImporterHost(PlugInManifest manifest, void* handle, ZorlaPlugInFactoryFunction factory, ZorlaUUIDBytes factoryId,
               ZorlaPlugInInstanceCountFunction count);

  PlugInManifest manifest_;
  void* handle_;
  ZorlaPlugInFactoryFunction factory_;
  ZorlaUUIDBytes factoryId_;
  ZorlaPlugInInstanceCountFunction count_;
};

// The content type of project files on this desktop.
inline constexpr const char* projectContentType = "application/x-zorla-project";

}  // namespace zorla::importer
