# The cross trees whose Windows programs the native Wine tests run: each
# QUORREL_WIN..._DIR (QUORREL_WIN32_DIR, QUORREL_WIN64_DIR, ...) that names a
# tree not configured yet is cleared here, so that its tests are left out with
# one message and the native tree configures on its own. Configure this tree
# again once those trees are there.
set(unconfigured_trees "")
get_cmake_property(cache_variables CACHE_VARIABLES)
foreach(tree IN LISTS cache_variables)
  if(tree MATCHES "^QUORREL_WIN[A-Z0-9_]*_DIR$" AND ${tree} AND NOT EXISTS "${${tree}}/CMakeCache.txt")
    # The presets put each tree in build/<preset name>.
    get_filename_component(preset "${${tree}}" NAME)
    string(APPEND unconfigured_trees "\n  ${${tree}}  (cmake --preset ${preset})")
    set(${tree} "")
  endif()
endforeach()
if(unconfigured_trees)
  message(NOTICE "Wine tests left out: these cross trees are not configured:${unconfigured_trees}\n"
    "Configure them, then this tree again; tools/test.sh does all of it.")
endif()
