#include "platform/desktop/window_manager.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The window named by `window`'s _NET_SUPPORTING_WM_CHECK property, or 0.
xcb_window_t CheckWindow(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom) {
  // The error of a window that is gone is taken here, not left for the
  // event loop to report.
  xcb_generic_error_t* error = nullptr;
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, atom, XCB_ATOM_WINDOW, 0, 1), &error));
  std::free(error);
  if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
      xcb_get_property_value_length(reply.get()) < 4)
    return 0;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

bool WindowManagerMaximises() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return true;

  static const char kName[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_generic_error_t* error = nullptr;
  Reply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), &error));
  std::free(error);
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;  // nobody ever announced

  // A window manager names a child window on the root, and the child names
  // itself; a property left behind by one that ended names a window gone.
  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem;
       xcb_screen_next(&it)) {
    const xcb_window_t child = CheckWindow(c, it.data->root, atom->atom);
    if (child != 0 && CheckWindow(c, child, atom->atom) == child) return true;
  }
  return false;
}
