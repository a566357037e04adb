// Passing the values of one conversion on to a C-variadic formatter, each
// with its own type: for the platforms' format_conversion.
#pragma once

#include "platform/platform.h"

namespace quorrel::platform {

// Calls format(stars..., value) with the '*' values and the value of arguments
// (none for a conversion that takes none) and returns what it returns.
template <class Format>
int call_with_values(const conversion_arguments& arguments, Format format) {
  auto with_stars = [&](auto... stars) {
    const auto& value = arguments.value;
    switch (arguments.kind) {
      case conversion_value::int32: return format(stars..., value.int32);
      case conversion_value::int64: return format(stars..., value.int64);
      case conversion_value::native: return format(stars..., value.native);
      case conversion_value::floating: return format(stars..., value.floating);
      case conversion_value::pointer: return format(stars..., value.pointer);
      case conversion_value::none: break;
    }
    return format(stars...);
  };
  switch (arguments.star_count) {
    case 0: return with_stars();
    case 1: return with_stars(arguments.stars[0]);
    default: return with_stars(arguments.stars[0], arguments.stars[1]);
  }
}

}  // namespace quorrel::platform
