/*
 * Reads the accessibility tree of running programs and hands out each element as an index into one
 * growing table. An element is either a libatspi object or a bus name with an object path, which
 * is questioned by direct D-Bus calls. Applications enter the table the first way and page roots
 * the second, and children are stored in the same form as their parent. Both entry points first
 * need bus(), which tries to connect once and remembers the result.
 */
#include "platform/axprobe/AtspiTree.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "main/accessibility/AxProbe.h"

namespace zorla {

namespace {

// The code of a failed read. Some domains' generic failure is code 0, which
// a reader would take for success: it becomes -1.
int failure(GError* error) {
  // The code is read before the error is freed. Callers that ignore the result still come here to
  // free the error, and must clear their pointer before passing it to GLib again.
  int code = error->code == 0 ? -1 : error->code;
  g_error_free(error);
  return code;
}

std::string taken(gchar* text) {
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kNullPath = "/org/a11y/atspi/null";

}  // namespace

// The table owns one reference to each accessible, released in the destructor. Copying an Element
// copies the bare pointer and adds no reference.
struct AtspiTree::Element {
  // One of the two: an element libatspi found, or one named on the bus.
  AtspiAccessible* accessible = nullptr;
  std::string bus;
  std::string path;
};

AtspiTree::AtspiTree() = default;

AtspiTree::~AtspiTree() {
  for (auto& element : elements_) {
    if (element.accessible) g_object_unref(element.accessible);
  }
  if (bus_) g_object_unref(bus_);
}

AxNode AtspiTree::add(Element element) {
  // The node is the position in the table: with three elements stored, the next becomes node 3.
  // Nothing here removes elements, so a node stays valid for the life of the tree.
  elements_.push_back(std::move(element));
  return elements_.size() - 1;
}

GDBusConnection* AtspiTree::bus() {
  // A failed attempt is not repeated: later calls get null again, with the reason still in
  // busError_.
  if (busTried_) return bus_;
  busTried_ = true;
  busError_ = G_IO_ERROR_NOT_CONNECTED;
  // Where libatspi itself looks: the variable, else the session bus's answer.
  std::string address;
  if (const char* given = std::getenv("AT_SPI_BUS_ADDRESS")) {
    address = given;
  } else {
    GError* error = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!session) {
      busError_ = failure(error);
      return nullptr;
    }
    GVariant* reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                  "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kCallMilliseconds, nullptr, &error);
    // The session bus was needed only to ask for the address.
    g_object_unref(session);
    if (!reply) {
      busError_ = failure(error);
      return nullptr;
    }
    const char* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    // The text points into the reply, so it is copied before the reply is released.
    address = text;
    g_variant_unref(reply);
  }
  GError* error = nullptr;
  // An address alone gives a bare connection. The flags make it authenticate as a client and
  // register with the message bus, which calls to named peers depend on.
  bus_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  busError_ = bus_ ? 0 : failure(error);
  return bus_;
}

// Blocks until the reply, a failure or the timeout. A floating arguments value is consumed on
// every path, the caller owns the returned reply, and a reply of another type than replyType
// counts as a failure. On success the error is set to 0.
GVariant* AtspiTree::call(const std::string& busName, const std::string& path, const char* interface,
                          const char* method, GVariant* arguments, const char* replyType, int* error) {
  GDBusConnection* connection = bus();
  if (!connection) {
    // Nobody else will take the floating value here, so it is sunk and released.
    if (arguments) g_variant_unref(g_variant_ref_sink(arguments));
    *error = busError_;
    return nullptr;
  }
  GError* failed = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(connection, busName.c_str(), path.c_str(), interface, method, arguments,
                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, kCallMilliseconds, nullptr, &failed);
  *error = reply ? 0 : failure(failed);
  return reply;
}

AxApplications AtspiTree::applications() {
  AxApplications result;
  // libatspi ends the process when it finds no accessibility bus: look first.
  if (!bus()) {
    result.error = busError_;
    return result;
  }
  if (!initialized_) {
    initialized_ = true;
    atspi_init();
  }
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (!desktop) {
    result.error = -1;
    return result;
  }
  // The desktop's node is not returned; storing it lets the destructor release its reference.
  add(Element{desktop, {}, {}});
  GError* error = nullptr;
  gint count = atspi_accessible_get_child_count(desktop, &error);
  if (error) {
    result.error = failure(error);
    return result;
  }
  for (gint i = 0; i < count; ++i) {
    AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, &error);
    if (error) {
      // One unreadable application is left out without failing the whole list.
      failure(error);
      error = nullptr;
      continue;
    }
    if (!application) continue;
    guint pid = atspi_accessible_get_process_id(application, &error);
    if (error) {
      failure(error);
      error = nullptr;
      // An application whose process id cannot be read is still listed, with 0.
      pid = 0;
    }
    AtspiObject* object = ATSPI_OBJECT(application);
    std::string owner = object->app && object->app->bus_name ? object->app->bus_name : "";
    result.applications.push_back(AxApplication{add(Element{application, {}, {}}), long(pid), std::move(owner)});
  }
  return result;
}

// Failures are not reported: an unreadable role gives a default AxRole, and an unreadable role
// name leaves the number with an empty name.
AxRole AtspiTree::role(AxNode node) {
  const Element& element = elements_.at(node);
  if (element.accessible) {
    GError* error = nullptr;
    AtspiRole role = atspi_accessible_get_role(element.accessible, &error);
    if (error) {
      failure(error);
      return AxRole{};
    }
    gchar* name = atspi_accessible_get_role_name(element.accessible, &error);
    if (error) failure(error);
    return AxRole{int(role), taken(name)};
  }
  AxRole result;
  int error = 0;
  if (GVariant* reply = call(element.bus, element.path, kAccessible, "GetRole", nullptr, "(u)", &error)) {
    guint32 number = 0;
    g_variant_get(reply, "(u)", &number);
    result.number = int(number);
    g_variant_unref(reply);
  }
  // Asked independently of the number, so either may be filled in when the other call fails.
  if (GVariant* reply = call(element.bus, element.path, kAccessible, "GetRoleName", nullptr, "(s)", &error)) {
    const char* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    result.name = text;
    g_variant_unref(reply);
  }
  return result;
}

// An empty result can mean an element without a name or a failed read.
std::string AtspiTree::name(AxNode node) {
  const Element& element = elements_.at(node);
  if (element.accessible) {
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_name(element.accessible, &error);
    if (error) {
      failure(error);
      return std::string();
    }
    return taken(name);
  }
  int error = 0;
  // Name is a D-Bus property, so the reply wraps its value in a variant, which is unpacked and
  // released separately.
  GVariant* reply = call(element.bus, element.path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kAccessible, "Name"), "(v)", &error);
  if (!reply) return {};
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  std::string result = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
  g_variant_unref(value);
  g_variant_unref(reply);
  return result;
}

AxChildren AtspiTree::children(AxNode node) {
  AxChildren result;
  // Copied: adding children may move the table.
  Element element = elements_.at(node);
  if (element.accessible) {
    // The copy holds no reference of its own, so one is taken for the length of the walk.
    g_object_ref(element.accessible);
    GError* error = nullptr;
    gint count = atspi_accessible_get_child_count(element.accessible, &error);
    if (error) {
      result.error = failure(error);
      count = 0;
    }
    // The walk visits no more elements than its budget: more children are never read.
    count = std::min(count, gint(AxProbe::kBudget));
    for (gint i = 0; i < count; ++i) {
      AtspiAccessible* child = atspi_accessible_get_child_at_index(element.accessible, i, &error);
      if (error) {
        // The unreadable child is skipped and the walk goes on. If the second of three children
        // fails, the result has two nodes and a nonzero error, so an error does not mean that the
        // list is empty.
        result.error = failure(error);
        error = nullptr;
        continue;
      }
      if (child) result.nodes.push_back(add(Element{child, {}, {}}));
    }
    g_object_unref(element.accessible);
    return result;
  }
  GVariant* reply = call(element.bus, element.path, kAccessible, "GetChildren", nullptr, "(a(so))", &result.error);
  if (!reply) return result;
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(a(so))", &iter);
  const char* childBus = nullptr;
  const char* path = nullptr;
  // The budget is checked before the iterator advances, and skipped null paths do not count
  // towards it. Both strings point into the reply; the Element copies them before it is released.
  while (result.nodes.size() < std::size_t(AxProbe::kBudget) && g_variant_iter_next(iter, "(&s&o)", &childBus, &path)) {
    if (std::strcmp(path, kNullPath) == 0) continue;
    result.nodes.push_back(add(Element{nullptr, childBus, path}));
  }
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  return result;
}

std::string AtspiTree::roleName(int number) { return taken(atspi_role_get_name(AtspiRole(number))); }

// Finds pages without going through an application's tree: it lists the bus names, keeps those
// with the web process mark, and introspects the root folder of each. A process that fails to
// answer is left out, and a failed listing gives an empty result.
std::vector<AxPageRoot> AtspiTree::pageRoots() {
  std::vector<AxPageRoot> roots;
  int error = 0;
  GVariant* names = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                         nullptr, "(as)", &error);
  if (!names) return roots;
  GVariantIter* iter = nullptr;
  g_variant_get(names, "(as)", &iter);
  const char* name = nullptr;
  while (g_variant_iter_next(iter, "&s", &name)) {
    if (!std::strstr(name, kWebProcessMark)) continue;
    std::string busName = name;
    // Resolves the name to the unique name of the connection that holds it.
    GVariant* owner = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                           g_variant_new("(s)", name), "(s)", &error);
    if (!owner) continue;
    const char* ownerName = nullptr;
    g_variant_get(owner, "(&s)", &ownerName);
    std::string ownerText = ownerName;
    g_variant_unref(owner);
    GVariant* xml = call(busName, kPageRootFolder, "org.freedesktop.DBus.Introspectable", "Introspect", nullptr,
                         "(s)", &error);
    if (!xml) continue;
    const char* text = nullptr;
    g_variant_get(xml, "(&s)", &text);
    GError* failed = nullptr;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(text, &failed);
    // Unreadable XML leaves info null, and the loop below then runs zero times.
    if (!info) failure(failed);
    for (GDBusNodeInfo** child = info ? info->nodes : nullptr; child && *child; ++child) {
      if (!(*child)->path) continue;
      // Introspection names child nodes relative to the folder: a child "7" becomes the folder's
      // path followed by "/7".
      std::string path = std::string(kPageRootFolder) + "/" + (*child)->path;
      roots.push_back(AxPageRoot{add(Element{nullptr, busName, std::move(path)}), busName, ownerText});
    }
    if (info) g_dbus_node_info_unref(info);
    g_variant_unref(xml);
  }
  g_variant_iter_free(iter);
  g_variant_unref(names);
  return roots;
}

}  // namespace zorla
