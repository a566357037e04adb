// Formatting literal bytes and %d, %i, %u, %s, %c and %% by hand; see plain_format.h.
#include "output/plain_format.h"

#include "output/short_copy.h"

namespace quorrel {
namespace {

bool is_plain_conversion(char c) {
  return c == 'd' || c == 'i' || c == 'u' || c == 's' || c == 'c' || c == '%';
}

// Appends bytes up to the buffer's end; what does not fit is dropped.
class bounded_output {
 public:
  bounded_output(char* buffer, std::size_t limit) noexcept
      : start_(buffer), out_(buffer), end_(buffer + limit) {}

  void put(char c) noexcept {
    if (out_ != end_) *out_++ = c;
  }
  // Appends count bytes of text, or as many as fit.
  void put(const char* text, std::size_t count) noexcept {
    std::size_t room = static_cast<std::size_t>(end_ - out_);
    out_ = copy_short(out_, text, count < room ? count : room);
  }
  void put(const char* text) noexcept {
    // In locals: a byte stored through out_ could alias out_ itself, which the
    // compiler would then reload and store back for every byte.
    char* out = out_;
    char* const end = end_;
    while (*text != '\0' && out != end) *out++ = *text++;
    out_ = out;
  }
  void put_unsigned(unsigned value) noexcept {
    char digits[10];
    char* first = digits + sizeof digits;
    do {
      *--first = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    put(first, static_cast<std::size_t>(digits + sizeof digits - first));
  }
  void put_signed(int value) noexcept {
    if (value < 0) put('-');
    // Negated as unsigned, so that INT_MIN has its magnitude.
    put_unsigned(value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value));
  }
  bool full() const noexcept { return out_ == end_; }
  // Ends the text with a NUL; returns its length.
  int finish() noexcept {
    *out_ = '\0';
    return static_cast<int>(out_ - start_);
  }

 private:
  char* const start_;
  char* out_;
  char* const end_;
};

}  // namespace

bool is_plain_format(const char* format) noexcept {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (!is_plain_conversion(*++p)) return false;
  }
  return true;
}

int format_if_plain(char* buffer, std::size_t capacity, const char* format,
                    std::va_list args) noexcept {
  bounded_output out(buffer, capacity - 1);
  const char* p = format;
  for (;;) {
    // A run of literal bytes goes out in one piece.
    const char* run = p;
    while (*p != '%' && *p != '\0') ++p;
    out.put(run, static_cast<std::size_t>(p - run));
    if (*p == '\0') break;
    // Nothing is carried out beyond the cut, as in msvcrt, which stops at the
    // first text that does not fit: a %s there is not read. The rest of the
    // format only tells whether it was plain.
    if (out.full()) return is_plain_format(p) ? out.finish() : not_plain;
    switch (*++p) {
      case 'd':
      case 'i':
        out.put_signed(va_arg(args, int));
        break;
      case 'u':
        out.put_unsigned(va_arg(args, unsigned));
        break;
      case 's': {
        const char* text = va_arg(args, const char*);
        out.put(text != nullptr ? text : "(null)");
        break;
      }
      case 'c':
        out.put(static_cast<char>(va_arg(args, int)));
        break;
      case '%':
        out.put('%');
        break;
      default:  // a conversion of the formatter's, or a '%' at the end
        return not_plain;
    }
    ++p;
  }
  return out.finish();
}

int format_plain(char* buffer, std::size_t capacity, const char* format,
                 std::va_list args) noexcept {
  return format_if_plain(buffer, capacity, format, args);
}

}  // namespace quorrel
