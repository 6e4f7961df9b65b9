/*
 * Finds a plug-in library through its manifest, opens it and runs imports through the plain C
 * function table it supplies. Loading resolves two exported functions, the factory and the
 * instance count, and the finished host keeps both beside the library handle. An import makes its
 * own instance and gives up its references before returning. The destructor asks the plug-in for
 * its live count to decide whether the library may be closed.
 */
#include "extensions/importer/ImporterHost.h"

#include <dlfcn.h>

#include <utility>

namespace zorla::importer {

namespace {

// An instance's first field is the table pointer, so its address is read as a pointer to a pointer
// and followed twice.
const ZorlaImporterInterface& interfaceOf(void* instance) {
  return **static_cast<ZorlaImporterInterface**>(instance);
}

std::string loaderMessage() {
  const char* message = dlerror();
  return message ? message : "";
}

}  // namespace

Error ImporterHost::loadError(std::string detail) {
  Error error = Error::own("The importer plug-in could not be loaded.", 2);
  error.detail = std::move(detail);
  return error;
}

Error ImporterHost::interfaceError() {
  return Error::own("The importer plug-in did not provide an importer.", 3);
}

ImporterHost::ImporterHost(PlugInManifest manifest, void* handle, ZorlaPlugInFactoryFunction factory,
                           ZorlaUUIDBytes factoryId, ZorlaPlugInInstanceCountFunction count)
    : manifest_(std::move(manifest)), handle_(handle), factory_(factory), factoryId_(factoryId), count_(count) {}

Result<std::unique_ptr<ImporterHost>> ImporterHost::load(const std::filesystem::path& manifestFile) {
  auto manifest = PlugInManifest::read(manifestFile);
  if (!manifest) return manifest.error();
  auto factory = manifest->factoryFor(importerTypeId);
  if (!factory) return loadError("no factory is registered for the importer type");

  // The library sits beside its manifest; an explicit folder keeps dlopen
  // from searching the library path.
  const std::filesystem::path folder = manifestFile.has_parent_path() ? manifestFile.parent_path() : ".";
  const std::filesystem::path library = folder / manifest->library;
  // RTLD_NOW makes an unresolved function fail here instead of at some later call; RTLD_LOCAL
  // keeps the plug-in's symbols from serving libraries loaded afterwards.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return loadError(loaderMessage());

  auto factoryFunction = reinterpret_cast<ZorlaPlugInFactoryFunction>(dlsym(handle, factory->second.c_str()));
  auto countFunction =
      reinterpret_cast<ZorlaPlugInInstanceCountFunction>(dlsym(handle, ZORLA_PLUGIN_INSTANCE_COUNT_SYMBOL));
  if (!factoryFunction || !countFunction) {
    // The text is copied before dlclose, which may itself change what dlerror reports.
    std::string message = loaderMessage();
    dlclose(handle);
    return loadError(std::move(message));
  }
  // make_unique cannot reach the private constructor. From here on the destructor is responsible
  // for the handle.
  return std::unique_ptr<ImporterHost>(
      new ImporterHost(std::move(*manifest), handle, factoryFunction, factory->first, countFunction));
}

ImporterHost::~ImporterHost() {
  // Code that a live instance points into must stay mapped.
  if (liveInstances() == 0) dlclose(handle_);
}

std::uint32_t ImporterHost::liveInstances() const { return count_(&factoryId_); }

Result<bool> ImporterHost::importFile(AttributeTable& attributes, const std::string& path,
                                      const std::string& contentType) {
  void* instance = factory_(nullptr, &importerTypeId);
  if (!instance) return interfaceError();

  void* importer = nullptr;
  const ZorlaStatus status = interfaceOf(instance).QueryInterface(instance, importerInterfaceId, &importer);
  // The factory's reference is dropped whether or not the query succeeded. With this plug-in the
  // count runs 1 from the factory, 2 after the query, 1 here and 0 after the last Release; a
  // refused query reaches 0 here.
  interfaceOf(instance).Release(instance);
  if (status != ZORLA_S_OK || !importer) return interfaceError();

  ZorlaAttributeSink sink = attributes.sink();
  const bool imported = interfaceOf(importer).ImporterImportData(importer, &sink, contentType.c_str(), path.c_str());
  interfaceOf(importer).Release(importer);
  return imported;
}

}  // namespace zorla::importer
