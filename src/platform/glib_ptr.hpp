/*
 * Deleters that let std::unique_ptr free GLib strings, free GError values and drop GObject
 * references, with one alias per owned kind.
 */
#pragma once

#include <gio/gio.h>

#include <memory>

namespace kestrane::platform {

struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};
struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GObjectDeleter {
  void operator()(void* object) const { g_object_unref(object); }
};

using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
// Any GObject type fits, since the deleter takes a plain pointer and drops exactly one reference.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

}  // namespace kestrane::platform
