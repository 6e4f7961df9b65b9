#pragma once
// A project file read into memory: the validated envelope, the project's own
// fields and its pages, whose layers stay raw JSON objects for the scene
// builder, the renderer and the summary to read.
#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projectmodel/IxaError.h"
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla {

struct IxaSummary;

using IxaDate = std::chrono::sys_time<std::chrono::milliseconds>;

// A page's layer objects. Copies of a list share its objects, and scenes keep
// them alive while their nodes read them in place, so a drawing never copies
// a layer; changing a list that is shared copies it first.
class IxaNodeList {
 public:
  using Objects = std::vector<json::Object>;

  IxaNodeList() : objects_(std::make_shared<Objects>()) {}
  IxaNodeList(Objects objects) : objects_(std::make_shared<Objects>(std::move(objects))) {}
  IxaNodeList(std::initializer_list<json::Object> objects) : objects_(std::make_shared<Objects>(objects)) {}

  std::size_t size() const { return objects_->size(); }
  bool empty() const { return objects_->empty(); }
  const json::Object& operator[](std::size_t i) const { return (*objects_)[i]; }
  Objects::const_iterator begin() const { return objects_->begin(); }
  Objects::const_iterator end() const { return objects_->end(); }

  void push_back(json::Object object) { mutate().push_back(std::move(object)); }
  void reserve(std::size_t n) { mutate().reserve(n); }
  void clear() { mutate().clear(); }

  // The objects, alive for as long as this pointer (or one made from it) is.
  std::shared_ptr<const Objects> shared() const { return objects_; }

 private:
  Objects& mutate() {
    if (objects_.use_count() > 1) objects_ = std::make_shared<Objects>(*objects_);
    return *objects_;
  }

  std::shared_ptr<Objects> objects_;
};

struct IxaPage {
  std::string id;
  std::string name;
  IxaNodeList nodes;
  std::optional<std::string> background;
};

struct IxaProject {
  static constexpr std::size_t textLimit = 256000;
  static constexpr std::size_t nameLimit = 512;
  static constexpr std::size_t listLimit = 1024;
  static constexpr std::size_t pageLimit = 512;
  static constexpr std::size_t descriptionLimit = 4096;
  static constexpr std::size_t maxFileBytes = 49'999'999;
  static constexpr std::size_t maxIdBytes = 512;

  std::string name;
  std::string description;
  std::string workspace = "design";
  std::optional<IxaDate> updated;
  std::vector<IxaPage> pages;
  std::optional<std::string> coverPage;
  std::optional<std::string> coverFrame;

  // Fails with IxaError::invalid() for envelope faults and Error::json for
  // bytes that are not JSON.
  static Result<IxaProject> parse(std::string_view data);

  // Keeps tab, LF, CR and every scalar from U+0020 up except U+007F..U+009F,
  // stopping once `limit` scalars are kept. Invalid UTF-8 sequences are dropped.
  static std::string clean(std::string_view text, std::size_t limit);

  // Computed on each call (IxaSummary.cpp).
  IxaSummary summary() const;
};

}  // namespace zorla
