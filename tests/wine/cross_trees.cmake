# The cross trees whose Windows programs the native Wine tests run: each of
# QUORREL_WIN32_DIR and QUORREL_WIN64_DIR that names a tree not configured yet
# is cleared here, so that its tests are left out with one message and the
# native tree configures on its own. Configure again once the trees are there.
set(unconfigured_trees "")
foreach(tree QUORREL_WIN32_DIR QUORREL_WIN64_DIR)
  if(${tree} AND NOT EXISTS "${${tree}}/CMakeCache.txt")
    list(APPEND unconfigured_trees "${${tree}}")
    set(${tree} "")
  endif()
endforeach()
if(unconfigured_trees)
  list(JOIN unconfigured_trees "\n  " trees)
  message(NOTICE "Wine tests left out: these cross trees are not configured:\n  ${trees}\n"
    "Configure them (cmake --preset win32, cmake --preset win64), then this tree\n"
    "again; tools/test.sh does all of it.")
endif()
