#pragma once
// AxTree over AT-SPI: libatspi for the applications the registry lists and
// their elements, GDBus on the accessibility bus for the trees web processes
// serve under their own bus names (a WebKitGTK page under GTK 4.8 is not
// attached to its web view). Synchronous, for the probe program only.
#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "main/accessibility/AxTree.h"

namespace zorla {

class AtspiTree final : public AxTree {
 public:
  // Names on the accessibility bus under which web processes serve pages,
  // whatever the application id before it ("org.webkit.app-…WebProcess-…").
  static constexpr const char* kWebProcessMark = ".WebProcess-";
  static constexpr const char* kPageRootFolder = "/org/a11y/webkit/accessible";
  static constexpr int kCallMilliseconds = 2000;

  AtspiTree();
  ~AtspiTree() override;
  AtspiTree(const AtspiTree&) = delete;
  AtspiTree& operator=(const AtspiTree&) = delete;

  AxApplications applications() override;
  AxRole role(AxNode node) override;
  std::string name(AxNode node) override;
  AxChildren children(AxNode node) override;
  std::string roleName(int number) override;
  std::vector<AxPageRoot> pageRoots() override;

 private:
  struct Element;
  AxNode add(Element element);
  GVariant* call(const std::string& busName, const std::string& path, const char* interface, const char* method,
                 GVariant* arguments, const char* replyType, int* error);
  GDBusConnection* bus();

  std::vector<Element> elements_;
  GDBusConnection* bus_ = nullptr;
  bool busTried_ = false;
  int busError_ = 0;
  bool initialized_ = false;
};

}  // namespace zorla
