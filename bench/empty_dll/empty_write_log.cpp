// The empty export: returns 0 like a rejected message, touches nothing.
#include "empty_dll.h"

extern "C" int __cdecl empty_write_log(void* /*target*/, int /*level*/, const char* /*format*/,
                                       ...) {
  return 0;
}
