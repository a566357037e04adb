// The quorrel rows: lines to each choice of outputs, threads, and the rejected
// message beside the empty export.
#include "quorrel_contenders.h"

#include <windows.h>

#include "line_text.h"
#include "measure.h"

namespace side_by_side {
namespace {

// Read once per call, so that the compiler can neither hoist nor drop the calls.
logger* volatile target_slot;
volatile int level_slot;
volatile int result_sink;

// Leaves the pointer null when the export is missing. The step through void* lets the generic
// FARPROC become any function pointer type.
template <class Function>
bool find(HMODULE module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function != nullptr;
}

// ns per call; the loop is the same for every callee of this shape.
template <class Call>
__attribute__((noinline)) double ns_per_call(long calls, Call call) {
  int sum = 0;
  double ns = bench::time_ns([&] {
    for (long i = 0; i < calls; ++i) sum += call(i);
  });
  // Storing the sum in a volatile keeps the returned values in use.
  result_sink = sum;
  return ns / static_cast<double>(calls);
}

// Stops at the first missing export, leaving the later pointers as they were. It does not touch
// empty_write_log.
bool find_exports(HMODULE quorrel, quorrel_api& api) {
  return find(quorrel, "zov_get_logger", api.get_logger) &&
         find(quorrel, "zov_set_logger_level", api.set_logger_level) &&
         find(quorrel, "zov_write_log", api.write_log) &&
         find(quorrel, "zov_set_log_dir", api.set_log_dir);
}

}  // namespace

// On success both modules stay loaded, because the pointers in api lead into them and copy_quorrel
// looks quorrel.dll up by name.
const char* load_libraries(quorrel_api& api) {
  HMODULE quorrel = LoadLibraryW(L"quorrel.dll");
  if (quorrel == nullptr) return "quorrel.dll";
  if (!find_exports(quorrel, api)) return "an export of quorrel.dll";
  HMODULE empty = LoadLibraryW(L"empty_dll.dll");
  if (empty == nullptr || !find(empty, "empty_write_log", api.empty_write_log))
    return "empty_dll.dll";
  return nullptr;
}

bool copy_quorrel(const std::wstring& path) {
  wchar_t original[MAX_PATH];
  DWORD length = GetModuleFileNameW(GetModuleHandleW(L"quorrel.dll"), original, MAX_PATH);
  // A length of MAX_PATH means that the path was cut off. An earlier copy at the target is
  // overwritten.
  return length > 0 && length < MAX_PATH &&
         CopyFileW(original, path.c_str(), /*fail_if_exists=*/FALSE) != 0;
}

// The caller owns the returned module, and the pointers in api are valid only until it is freed. A
// copy lacking an export is unloaded before null is returned.
HMODULE load_quorrel_copy(const std::wstring& path, quorrel_api& api) {
  HMODULE copy = LoadLibraryW(path.c_str());
  if (copy != nullptr && !find_exports(copy, api)) {
    FreeLibrary(copy);
    return nullptr;
  }
  return copy;
}

// Levels belong to a logger, so two names give two sets of outputs side by side. The root logger's
// levels are left untouched.
quorrel_contenders::quorrel_contenders(const quorrel_api& api)
    : api_(api),
      file_only_(api.get_logger(logger_name)),
      file_and_stdout_(api.get_logger(second_logger_name)),
      root_(api.get_logger(nullptr)) {
  api_.set_logger_level(file_only_, ZOV_OUTPUT_DEBUGGER, 0);
  api_.set_logger_level(file_only_, ZOV_OUTPUT_CONSOLE, 0);
  api_.set_logger_level(file_only_, ZOV_OUTPUT_FILE, ZOV_INFO);
  api_.set_logger_level(file_and_stdout_, ZOV_OUTPUT_DEBUGGER, 0);
  api_.set_logger_level(file_and_stdout_, ZOV_OUTPUT_CONSOLE, ZOV_INFO);
  api_.set_logger_level(file_and_stdout_, ZOV_OUTPUT_FILE, ZOV_INFO);
}

double quorrel_contenders::ns_per_line(logger* target, long lines) {
  return bench::time_ns([&] {
           for (long i = 0; i < lines; ++i)
             api_.write_log(target, ZOV_INFO, message_format, request_number(i), served_ms(i),
                            host);
         }) /
         static_cast<double>(lines);
}

double quorrel_contenders::file_only_plain(long lines) {
  return bench::time_ns([&] {
           for (long i = 0; i < lines; ++i)
             api_.write_log(file_only_, ZOV_INFO, plain_message_format, request_number(i),
                            served_(i), host);
         }) /
         static_cast<double>(lines);
}

// The slots must be set before the loop, since the lambda reads them on every call. The function
// pointer is copied to a local, so the lambda does not reach through this object.
double quorrel_contenders::rejected(long calls) {
  target_slot = file_only_;
  level_slot = ZOV_DEBUG;
  auto write_log = api_.write_log;
  return ns_per_call(calls, [write_log](long i) {
    return write_log(target_slot, level_slot, message_format, request_number(i), served_ms(i),
                     host);
  });
}

// Uses the same slots, loop and arguments as rejected(), so the difference between the two figures
// is what quorrel spends on turning a message down.
double quorrel_contenders::empty_call(long calls) {
  target_slot = file_only_;
  level_slot = ZOV_DEBUG;
  auto empty_write_log = api_.empty_write_log;
  return ns_per_call(calls, [empty_write_log](long i) {
    return empty_write_log(target_slot, level_slot, message_format, request_number(i),
                           served_ms(i), host);
  });
}

}  // namespace side_by_side
