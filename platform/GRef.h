/*
 * Holds one counted reference per non-empty GRef and releases it on destruction, with GRefTraits
 * choosing the functions that suit the type. The factory must match the pointer's ownership: a
 * wrong choice leaks a reference or releases one too many.
 */
#pragma once
// Owning references to GObject-style reference-counted values.
//   auto view = GRef<WebKitWebView>::sink(WEBKIT_WEB_VIEW(webkit_web_view_new()));
//   auto file = GRef<GFile>::adopt(g_file_new_for_path(path));
// `adopt` takes a reference we were given, `ref` adds one to a borrowed
// pointer, `sink` claims a floating one.
#include <glib-object.h>
#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <utility>

namespace zorla {

// The default covers GObject types; types counted by functions of their own need a specialisation,
// as below.
template <typename T>
struct GRefTraits {
  static void ref(T* p) { g_object_ref(p); }
  static void unref(T* p) { g_object_unref(p); }
  static void sink(T* p) { g_object_ref_sink(p); }
};

// This type has no floating state, so sink just adds a reference. A value the caller already owns
// belongs in adopt.
template <>
struct GRefTraits<WebKitScriptMessageReply> {
  static void ref(WebKitScriptMessageReply* p) { webkit_script_message_reply_ref(p); }
  static void unref(WebKitScriptMessageReply* p) { webkit_script_message_reply_unref(p); }
  static void sink(WebKitScriptMessageReply* p) { ref(p); }
};

template <>
struct GRefTraits<WebKitUserScript> {
  static void ref(WebKitUserScript* p) { webkit_user_script_ref(p); }
  static void unref(WebKitUserScript* p) { webkit_user_script_unref(p); }
  static void sink(WebKitUserScript* p) { ref(p); }
};

template <>
struct GRefTraits<WebKitScriptDialog> {
  static void ref(WebKitScriptDialog* p) { webkit_script_dialog_ref(p); }
  static void unref(WebKitScriptDialog* p) { webkit_script_dialog_unref(p); }
  static void sink(WebKitScriptDialog* p) { ref(p); }
};

// Not a GObject, yet it has floating references, so sink uses GVariant's own call.
template <>
struct GRefTraits<GVariant> {
  static void ref(GVariant* p) { g_variant_ref(p); }
  static void unref(GVariant* p) { g_variant_unref(p); }
  static void sink(GVariant* p) { g_variant_ref_sink(p); }
};

template <typename T>
class GRef {
 public:
  GRef() = default;
  static GRef adopt(T* p) {
    GRef r;
    r.p_ = p;
    return r;
  }
  static GRef ref(T* p) {
    if (p) GRefTraits<T>::ref(p);
    return adopt(p);
  }
  // For a floating object the count stays the same and the floating flag is cleared; for one
  // already claimed, a reference is added.
  static GRef sink(T* p) {
    if (p) GRefTraits<T>::sink(p);
    return adopt(p);
  }

  GRef(const GRef& other) : p_(other.p_) {
    if (p_) GRefTraits<T>::ref(p_);
  }
  GRef(GRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  // Taking the argument by value covers both copy and move. After the swap the old reference
  // leaves with `other`, and self-assignment works because the copy holds a reference of its own.
  GRef& operator=(GRef other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~GRef() { reset(); }

  // p_ is cleared before the release, so code that the release sets off finds this GRef already
  // empty.
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) GRefTraits<T>::unref(p);
  }
  // Borrowed: the pointer is good only while some reference remains.
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace zorla
