#pragma once

// The XKB protocol header of xcb names a structure member `explicit`, a
// C++ keyword; it is renamed while the header is read.

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
