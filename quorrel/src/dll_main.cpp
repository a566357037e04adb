// The module's entry-point hook, called by the loader for attach and detach.
// Detach needs no work here: the exit-time list runs after this hook returns.
#include "module.h"

namespace {
constexpr unsigned long process_attach = 1;
}

extern "C" int __stdcall DllMain(void* /*module*/, unsigned long reason, void* /*reserved*/) {
  if (reason == process_attach) quorrel::on_process_attach();
  return 1;
}
