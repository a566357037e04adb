// Fuzzes zov_write_log: message bytes, formats from a safe grammar with the
// arguments they need, levels, thresholds, logger names and the clock. Each
// output must receive exactly the line the contract fixes, or nothing; the
// message is what glibc's vsnprintf makes of the same format and arguments.
// Plain formats (%d %i %u %s %c %% only) are composed by the core itself, so
// there glibc is an oracle independent of the code under test.
//
// Input: the level, the three thresholds, a byte of options (bit 0: six 16-bit
// clock values follow; bit 1: standard output is a console; bit 2: there is
// none; bit 3: the host logs "inner" from inside each debugger output; bit 4:
// plain formats only), a byte choosing the logger (0: the root; odd: a name of
// 8300 bytes and more, near the longest header; else a name up to a NUL), then
// pieces of the format: literal bytes, or one conversion with its value (and,
// but for plain formats, its flags, width and precision).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "expected_line.h"
#include "fuzz_support.h"
#include "quorrel.h"

namespace {

using namespace quorrel::fuzz;

constexpr std::size_t message_capacity = 8192;
constexpr std::size_t header_and_message_room = 8389;

// Conversions consume the slots of the call in turn; each slot passes two int
// values for '*' and then its value, whose type cycles through these four. A
// '*' that a conversion does not use is taken by "%.0d" of 0, which prints nothing.
enum class slot_type { signed_int, unsigned_int, floating, string };
constexpr int slot_count = 12;
slot_type type_of_slot(int slot) { return static_cast<slot_type>(slot % 4); }

struct call_arguments {
  int star[slot_count][2] = {};
  int signed_values[slot_count] = {};
  unsigned unsigned_values[slot_count] = {};
  double floating_values[slot_count] = {};
  std::string strings[slot_count];
  bool null_strings[slot_count] = {};
  const char* string_at(int slot) const { return strings[slot].c_str(); }
  const char* plain_string(int slot) const { return null_strings[slot] ? nullptr : string_at(slot); }
};

// The arguments of every slot, in the order the format consumes them.
#define SLOT(k, value) a.star[k][0], a.star[k][1], value
#define ALL_SLOTS                                                                          \
  SLOT(0, a.signed_values[0]), SLOT(1, a.unsigned_values[1]), SLOT(2, a.floating_values[2]), \
      SLOT(3, a.string_at(3)), SLOT(4, a.signed_values[4]), SLOT(5, a.unsigned_values[5]),   \
      SLOT(6, a.floating_values[6]), SLOT(7, a.string_at(7)), SLOT(8, a.signed_values[8]),   \
      SLOT(9, a.unsigned_values[9]), SLOT(10, a.floating_values[10]), SLOT(11, a.string_at(11))

// Plain formats take these instead: an int in even slots, a string (or null)
// in odd ones.
#define PLAIN_SLOTS                                                                   \
  a.signed_values[0], a.plain_string(1), a.signed_values[2], a.plain_string(3),       \
      a.signed_values[4], a.plain_string(5), a.signed_values[6], a.plain_string(7),   \
      a.signed_values[8], a.plain_string(9), a.signed_values[10], a.plain_string(11)

// What glibc's formatter makes of the same format and arguments.
int reference_format(char* buffer, std::size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, capacity, format, args);
  va_end(args);
  return length;
}

// Widths and precisions: small ones, ones at the edges of the buffers, and
// negative ones (a '-' flag for a width, "none" for a precision). The formatter
// pads or computes every unit of a large one, which takes seconds near
// INT_MAX, so none beyond 70000 is made; but INT_MIN as a precision (none), and
// INT_MAX as a precision where it costs nothing (strings).
int take_size(byte_reader& in, bool precision, bool cheap_huge_precision) {
  constexpr int values[] = {0, 1, 2, 5, 17, 8160, 8191, 8192, 8200, 8356, 8389, 9000, -1, -20, -8192};
  std::uint8_t choice = in.byte();
  if (choice == 0xfd && precision && cheap_huge_precision) return INT32_MAX;
  if (choice == 0xfe && precision) return INT32_MIN;
  if (choice == 0xff) return in.i32() % 70000;
  return values[choice % (sizeof values / sizeof values[0])];
}

struct conversion_kind {
  const char* letters;  // the conversion, "lc" for a wide character
  const char* flags;    // the flags it may take
  bool precision;       // whether it may take a precision
  bool cheap_huge_precision = false;  // INT_MAX as precision formats at once
};

conversion_kind take_kind(byte_reader& in, slot_type type) {
  static const conversion_kind signed_kinds[] = {
      {"d", "-+ 0", true}, {"i", "-+ 0", true}, {"c", "-", false}};
  // "%lc" of a character the classic locale cannot represent fails the formatter.
  static const conversion_kind unsigned_kinds[] = {{"u", "-0", true}, {"x", "-0#", true},
                                                   {"X", "-0#", true}, {"o", "-0#", true},
                                                   {"lc", "-", false}};
  static const conversion_kind floating_kinds[] = {{"e", "-+ 0#", true}, {"f", "-+ 0#", true},
                                                   {"g", "-+ 0#", true}, {"E", "-+ 0#", true},
                                                   {"G", "-+ 0#", true}, {"a", "-+ 0#", true}};
  static const conversion_kind string_kinds[] = {{"s", "-", true, true}};
  switch (type) {
    case slot_type::signed_int: return in.pick(signed_kinds);
    case slot_type::unsigned_int: return in.pick(unsigned_kinds);
    case slot_type::floating: return in.pick(floating_kinds);
    default: return in.pick(string_kinds);
  }
}

// Appends one conversion for the slot to the format and sets the slot's arguments.
// Where in the format each conversion of add_conversion starts, and whether
// one of them is %a, which versions of msvcrt read differently: the library
// hands such a format to the formatter in one run, which glibc then fails as a
// whole, and refuses it when it also holds a negative integer precision.
std::vector<std::size_t> conversion_starts;
bool one_run_only = false;
bool negative_integer_precision = false;

void add_conversion(byte_reader& in, int slot, std::string& format, call_arguments& a) {
  slot_type type = type_of_slot(slot);
  conversion_kind kind = take_kind(in, type);
  std::uint8_t flag_bits = in.byte(), width_mode = in.byte() % 3, precision_mode = in.byte() % 3;
  if (!kind.precision) precision_mode = 0;
  int width = take_size(in, false, false);
  int precision = take_size(in, true, kind.cheap_huge_precision);

  std::string conversion = "%";
  for (int i = 0; kind.flags[i] != '\0'; ++i)
    if (flag_bits & (1u << i)) conversion += kind.flags[i];
  int stars_used = 0, stars[2];
  // A written width of 0 would read as the flag '0'.
  if (width_mode == 1 && width != 0) conversion += std::to_string(width < 0 ? -width : width);
  if (width_mode == 2) conversion += '*', stars[stars_used++] = width;
  if (precision_mode == 1) conversion += "." + std::to_string(precision < 0 ? 0 : precision);
  if (precision_mode == 2) conversion += ".*", stars[stars_used++] = precision;
  conversion += kind.letters;

  // The slot's first '*' values that the conversion leaves are printed as nothing.
  for (int i = 0; i < 2 - stars_used; ++i) format += "%.0d", a.star[slot][i] = 0;
  for (int i = 0; i < stars_used; ++i) a.star[slot][2 - stars_used + i] = stars[i];
  conversion_starts.push_back(format.size());
  one_run_only |= std::strcmp(kind.letters, "a") == 0;
  negative_integer_precision |= precision_mode == 2 && precision < 0 &&
                                std::strchr("diuxXo", kind.letters[0]) != nullptr;
  format += conversion;
  switch (type) {
    case slot_type::signed_int: a.signed_values[slot] = in.i32(); break;
    case slot_type::unsigned_int: a.unsigned_values[slot] = in.u32(); break;
    case slot_type::floating: {
      std::uint64_t bits = in.u64();
      std::memcpy(&a.floating_values[slot], &bits, sizeof bits);
      break;
    }
    case slot_type::string: a.strings[slot] = in.until_nul(); break;
  }
}

// Appends one plain conversion for the slot and sets its value: for a string,
// a byte 0xfe is a null pointer, 0xff a run of pattern bytes as long as one of
// the cuts wants (60 is the message room that the longest names leave), any
// other byte is followed by the bytes up to a NUL.
void add_plain_conversion(byte_reader& in, int slot, std::string& format, call_arguments& a) {
  static const char* const int_conversions[] = {"%d", "%i", "%u", "%c"};
  constexpr std::size_t run_lengths[] = {60, 8160, 8188, 8189, 8190, 8191, 8192, 8200, 8356, 8389, 9000};
  if (slot % 2 == 0) {
    format += in.pick(int_conversions);
    a.signed_values[slot] = in.i32();
    return;
  }
  format += "%s";
  std::uint8_t choice = in.byte();
  if (choice == 0xfe) {
    a.null_strings[slot] = true;
  } else if (choice == 0xff) {
    std::size_t length = in.pick(run_lengths);
    for (std::size_t i = 0; i < length; ++i) a.strings[slot] += static_cast<char>('a' + i % 26);
  } else {
    a.strings[slot] = in.until_nul();
  }
}

// Literal bytes; a percent sign is written doubled, a NUL cannot be in a format.
void add_literal(byte_reader& in, std::string& format) {
  for (std::uint8_t length = in.byte(); length > 0 && !in.empty(); --length) {
    char c = static_cast<char>(in.byte());
    if (c == '%') format += '%';
    if (c != '\0') format += c;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  byte_reader in(data, size);
  int level = take_level(in);
  int debugger = take_level(in), console = take_level(in), file = take_level(in);
  std::uint8_t options = in.byte();
  quorrel::platform::local_time clock{2024, 3, 5, 7, 8, 9};
  if (options & 1) clock = {in.u16(), in.u16(), in.u16(), in.u16(), in.u16(), in.u16()};
  std::uint8_t naming = in.byte();
  std::string name;
  if (naming % 2 == 1) name.assign(8300 + naming / 2 % 70, 'n');
  else if (naming != 0) name = in.until_nul();

  bool plain = options & 16;
  std::string format;
  call_arguments a;
  int slot = 0;
  conversion_starts.clear();
  one_run_only = false;
  negative_integer_precision = false;
  while (!in.empty()) {
    if (in.byte() % 4 == 0 || slot == slot_count) add_literal(in, format);
    else if (plain) add_plain_conversion(in, slot++, format, a);
    else add_conversion(in, slot++, format, a);
  }

  simulated_load load([&](tp::state_t& s) {
    s.clock = clock;
    s.standard_output_interactive = options & 2;
    s.standard_output_present = !(options & 4);
    // The core composes plain formats itself: one that reached the platform's
    // formatter would lose its line.
    if (plain) tp::fail_call(tp::service::format_message, 1);
  });
  auto& s = tp::state();
  logger* target = zov_get_logger(name.empty() ? nullptr : name.c_str());
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, debugger);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, console);
  zov_set_logger_level(target, ZOV_OUTPUT_FILE, file);
  std::size_t teardowns_before = s.exit_list.size();
  // A host that logs from inside the debugger output: its line is composed
  // apart and sent whole inside the outer one; one nested deeper is refused.
  bool host_logs_inside = options & 8;
  std::vector<int> inner_results;
  if (host_logs_inside)
    s.on_debugger_output = [&] { inner_results.push_back(zov_write_log(target, level, "inner")); };

  int result = plain ? zov_write_log(target, level, format.c_str(), PLAIN_SLOTS)
                     : zov_write_log(target, level, format.c_str(), ALL_SLOTS);
  s.on_debugger_output = nullptr;

  // The line expected: nothing when no output admits the level, the formatter
  // fails, the message is empty or the header does not fit.
  static char message[message_capacity];
  int formatted = plain ? reference_format(message, sizeof message, format.c_str(), PLAIN_SLOTS)
                        : reference_format(message, sizeof message, format.c_str(), ALL_SLOTS);
  // A conversion that fails counts only when it starts before the cut: glibc
  // fails the whole text for it, so the prefixes of the format tell.
  if (formatted < 0 && !plain && !one_run_only) {
    for (std::size_t i = 0; i < conversion_starts.size(); ++i) {
      std::size_t next = i + 1 < conversion_starts.size() ? conversion_starts[i + 1] : format.size();
      if (reference_format(message, sizeof message, format.substr(0, next).c_str(), ALL_SLOTS) >= 0)
        continue;
      int before = reference_format(message, sizeof message,
                                    format.substr(0, conversion_starts[i]).c_str(), ALL_SLOTS);
      if (before >= static_cast<int>(message_capacity - 1)) formatted = before;
      break;
    }
  }
  if (one_run_only && negative_integer_precision) formatted = -1;
  std::string header = expected_header(clock, level, name.empty() ? "*" : name);
  bool admitted = debugger >= level || console >= level || file >= level;
  std::size_t length = formatted < 0 ? 0 : static_cast<std::size_t>(formatted);
  if (length > message_capacity - 1) length = message_capacity - 1;
  bool composed = admitted && length > 0 && header.size() + 1 <= header_and_message_room;
  std::string line;
  if (composed) {
    if (length > header_and_message_room - header.size()) length = header_and_message_room - header.size();
    line = header + std::string(message, length) + "\r\n";
  }

  require(result == (composed ? 1 : 0), "zov_write_log gave the wrong result");
  if (!composed && (!admitted || length == 0))
    require(s.exit_list.size() == teardowns_before, "a message without a line made the log_writer");
  bool to_debugger = composed && debugger >= level;
  bool to_console = composed && console >= level && !(options & 4);
  bool to_file = composed && file >= level;
  // The nested line reaches every output before the rest of the outer line.
  bool nested = host_logs_inside && to_debugger;
  std::string inner =
      nested ? header + std::string("inner").substr(0, header_and_message_room - header.size()) + "\r\n"
             : "";
  // The refused one returns first, from inside the nested line's own output.
  require(inner_results == (nested ? std::vector<int>{0, 1} : std::vector<int>{}),
          "a nested line was refused or one nested deeper was not");
  // The host's handler runs before the debugger takes the string, so the
  // nested line reaches the debugger first there too.
  std::vector<std::string> debugger_lines;
  if (nested) debugger_lines.push_back(inner);
  if (to_debugger) debugger_lines.push_back(as_c_string(line));
  require(s.debugger_lines == debugger_lines, "the debugger channel got another line");
  if (to_file) {
    require(s.files.size() == 1 && s.files.begin()->second.contents == inner + line,
            "the file holds other bytes");
  } else {
    require(s.files.empty() && s.directory_requests.empty(), "a file without a line for it");
  }
  require(s.debugger_wide_lines.empty(), "a diagnostic without a failure");

  load.detach();  // flushes standard output
  require(s.standard_output ==
              (to_console ? in_text_mode(inner) + in_text_mode(as_c_string(line)) : std::string()),
          "standard output got other bytes");
  return 0;
}
