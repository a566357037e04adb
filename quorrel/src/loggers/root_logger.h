// The root logger "*": parent of every top-level name and answer to the null
// and the empty name. It lives in static storage, outside the registry.
#pragma once

struct logger;

namespace quorrel {

// The root logger, made on the first call (the attach hook makes that call)
// together with the appending of destroy_root_logger to the exit-time list.
// Later calls, from any thread, only return it; nothing is ever reset.
logger* get_root_logger() noexcept;

// Exit-time teardown: releases the root logger.
void destroy_root_logger();

}  // namespace quorrel
