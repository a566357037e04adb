// Formatting literal bytes and %d, %i, %u, %s, %c and %% by hand; see plain_format.h.
#include "output/plain_format.h"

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
  void put(const char* text) noexcept {
    while (*text != '\0' && out_ != end_) *out_++ = *text++;
  }
  void put_unsigned(unsigned value) noexcept {
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) put(digits[--count]);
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

int format_plain(char* buffer, std::size_t capacity, const char* format,
                 std::va_list args) noexcept {
  bounded_output out(buffer, capacity - 1);
  // Nothing is carried out beyond the cut, as in msvcrt, which stops at the
  // first text that does not fit: a %s there is not read.
  for (const char* p = format; *p != '\0' && !out.full(); ++p) {
    if (*p != '%') {
      out.put(*p);
      continue;
    }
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
      default:  // '%'
        out.put('%');
        break;
    }
  }
  return out.finish();
}

}  // namespace quorrel
