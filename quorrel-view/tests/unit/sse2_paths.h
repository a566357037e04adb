// Checks of code that takes a path with SSE2 where the processor has it and
// another without: both paths are run.
#pragma once

#include <gtest/gtest.h>

#include "line/byte_search.h"

namespace quorrel_view::testing {

template <class Check>
void with_and_without_sse2(Check check) {
#ifdef QUORREL_VIEW_SSE2
  bool had = detail::has_sse2;
  for (bool sse2 : {had, false}) {
    detail::has_sse2 = sse2;
    SCOPED_TRACE(sse2 ? "with SSE2" : "without SSE2");
    check();
  }
  detail::has_sse2 = had;
#else
  check();
#endif
}

}  // namespace quorrel_view::testing
