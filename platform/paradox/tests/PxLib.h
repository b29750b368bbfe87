#pragma once
// pxlib's header, whose functions have C linkage but which does not say so itself.

extern "C" {
#include <paradox.h>
}
