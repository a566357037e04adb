# What every image that a release ships (quorrel.dll, quorrel-view.exe) carries
# beyond its code: the architecture it is built for, the PE header's security
# flags, a version resource naming that architecture, and, from clang and lld,
# a PDB that names its sources below one fixed root, whatever folder the build
# ran in.
include_guard(GLOBAL)

# The architecture, decided by the toolchain's pointer size: it names the
# archive (quorrel-<version>-win32.zip, -win64.zip) and is stated in each
# version resource, in the pkg-config file and in the CMake package's refusal
# of a project of the other size.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QUORREL_DEFAULT_PLATFORM win64)
  set(QUORREL_ARCHITECTURE "64-bit x86-64")
  set(QUORREL_DLLTOOL_MACHINE i386:x86-64)  # the machine of import libraries
else()
  set(QUORREL_DEFAULT_PLATFORM win32)
  set(QUORREL_ARCHITECTURE "32-bit x86")
  set(QUORREL_DLLTOOL_MACHINE i386)
endif()

# The folder that the PDBs name as the source tree's root: a checkout there is
# found by Visual Studio and WinDbg as it is (the README says how to point them
# at one elsewhere).
set(QUORREL_PDB_SOURCE_ROOT [[C:\quorrel]])

# Loader flags, given explicitly rather than left to each linker's defaults:
# ASLR (with 64-bit addresses on x64) and DEP, and on x86 NO_SEH, since
# neither image registers a frame-based exception handler (GCC's unwinder is
# DWARF-based) and without it Windows takes any address in the image as a
# valid handler. Stack protection is left out: both toolchains implement it in
# libssp, which comes as libssp-0.dll or, linked statically, imports ADVAPI32
# for its random guard.
set(quorrel_image_link_flags -Wl,--dynamicbase,--nxcompat)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  list(APPEND quorrel_image_link_flags -Wl,--high-entropy-va)
else()
  list(APPEND quorrel_image_link_flags -Wl,--no-seh)
endif()

# quorrel_shipped_image(target FILE_TYPE DLL|APP DESCRIPTION text): the flags,
# the version resource and (clang) the PDB of one shipped image.
function(quorrel_shipped_image target)
  cmake_parse_arguments(PARSE_ARGV 1 image "" "FILE_TYPE;DESCRIPTION" "")
  target_link_options(${target} PRIVATE ${quorrel_image_link_flags})

  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  # The template's fields, named after the resource's own.
  set(QUORREL_RC_FILE_TYPE VFT_${image_FILE_TYPE})
  set(QUORREL_RC_DESCRIPTION "${image_DESCRIPTION} (${QUORREL_ARCHITECTURE})")
  set(QUORREL_RC_INTERNAL_NAME ${name})
  if(image_FILE_TYPE STREQUAL "DLL")
    set(QUORREL_RC_ORIGINAL_FILENAME ${name}.dll)
  else()
    set(QUORREL_RC_ORIGINAL_FILENAME ${name}.exe)
  endif()
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})

  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    quorrel_image_pdb(${target} ${name})
  endif()
endfunction()

# clang and lld write <name>.pdb beside the image <name>.dll or .exe, the symbols that Visual
# Studio and WinDbg read; the image names it without a folder, so that a
# debugger looks beside the image and on its symbol path. The same sources give
# the same bytes in any folder: /Brepro leaves the link's time out, the
# compilations see the source tree as relative paths (relative_source_paths.sh)
# and record "." as their folder, and lld puts the one fixed root before every
# relative path, its own folder included.
function(quorrel_image_pdb target name)
  target_compile_options(${target} PRIVATE -g -gcodeview -ffile-compilation-dir=.)
  # An empty --pdb= names the PDB after the image, beside it, with no folder of
  # the build's in the link's command line (which the PDB records).
  target_link_options(${target} PRIVATE -Wl,--pdb= "LINKER:--Xlink=-pdbaltpath:%_PDB%"
    LINKER:--Xlink=-Brepro "LINKER:--Xlink=-pdbsourcepath:${QUORREL_PDB_SOURCE_ROOT}")
  # The launcher is a bash script: on a Windows host the build keeps its paths.
  if(CMAKE_HOST_UNIX)
    foreach(language C CXX)
      # Before any launcher of the user's (ccache), which then sees the same words.
      set(launcher ${PROJECT_SOURCE_DIR}/cmake/relative_source_paths.sh ${PROJECT_SOURCE_DIR})
      get_target_property(user_launcher ${target} ${language}_COMPILER_LAUNCHER)
      if(user_launcher)
        list(APPEND launcher ${user_launcher})
      endif()
      set_target_properties(${target} PROPERTIES ${language}_COMPILER_LAUNCHER "${launcher}")
    endforeach()
  endif()
  # For the install rules, which ship it beside the image.
  set_target_properties(${target} PROPERTIES QUORREL_PDB_FILE $<TARGET_FILE_DIR:${target}>/${name}.pdb)
endfunction()

# quorrel_export_table(target def_file): the DLL's exports, from its
# module-definition file. GNU ld takes the file as it is. lld 14 writes every
# export table with ordinal base 0 and an empty slot 0 (six functions for
# five exports), so for lld 14 the table is written here, as an object with
# a .edata section, which lld takes in place of its own: base 1, one slot per
# ordinal of the file. The import library then comes from llvm-dlltool, as
# lld's own would, from the same file.
function(quorrel_export_table target def_file)
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15))
    target_sources(${target} PRIVATE ${def_file})
    return()
  endif()
  find_program(QUORREL_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14
    DOC "llvm-dlltool, which makes the import libraries")
  if(NOT QUORREL_LLVM_DLLTOOL)
    message(WARNING "llvm-dlltool not found (Debian: package llvm): ${target} keeps lld 14's "
      "export table, ordinal base 0 with an empty slot 0")
    target_sources(${target} PRIVATE ${def_file})
    return()
  endif()
  # "LIBRARY "x.dll"" and one "name @ordinal" line per export.
  file(STRINGS ${def_file} lines)
  set(exports "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^LIBRARY +\"?([^\" ]+)\"?")
      set(library ${CMAKE_MATCH_1})
    elseif(line MATCHES "^ +([A-Za-z_][A-Za-z0-9_]*) +@([0-9]+)")
      list(APPEND exports "${CMAKE_MATCH_2}:${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(LENGTH exports count)
  if(NOT library OR count EQUAL 0)
    message(FATAL_ERROR "${def_file}: no LIBRARY line or no \"name @ordinal\" export")
  endif()
  # Ordinals 1 to count, each once: the address table's slots in order.
  set(functions "")
  set(by_name "")
  set(expected 1)
  foreach(entry IN LISTS exports)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 ordinal)
    list(GET entry 1 name)
    if(NOT ordinal EQUAL expected)
      message(FATAL_ERROR "${def_file}: ${name} has ordinal ${ordinal}, expected ${expected}: "
        "ordinals 1, 2, 3 ... in the file's order")
    endif()
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(symbol _${name})  # cdecl names carry an underscore on x86
    else()
      set(symbol ${name})
    endif()
    string(APPEND functions "  .rva ${symbol}\n")
    math(EXPR index "${ordinal} - 1")
    list(APPEND by_name "${name} ${index}")  # a space sorts before any name's byte
    math(EXPR expected "${expected} + 1")
  endforeach()
  # The name table in byte order, as the loader's binary search expects, each
  # name with the index of its slot.
  list(SORT by_name)
  set(names "")
  set(name_ordinals "")
  set(strings "")
  foreach(entry IN LISTS by_name)
    string(REPLACE " " ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 index)
    string(APPEND names "  .rva name_${index}\n")
    string(APPEND name_ordinals "  .short ${index}\n")
    string(APPEND strings "name_${index}:\n  .asciz \"${name}\"\n")
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.s)
  file(CONFIGURE OUTPUT ${source} @ONLY CONTENT [[
# The export directory of @library@, made by CMake from @def_file@.
  .section .edata,"dr"
  .long 0                 # flags
  .long 0                 # time stamp: none, the same on every build
  .short 0, 0             # version
  .rva library_name
  .long 1                 # ordinal base
  .long @count@, @count@  # functions, names
  .rva functions, names, name_ordinals
functions:
@functions@names:
@names@name_ordinals:
@name_ordinals@library_name:
  .asciz "@library@"
@strings@]])
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.obj)
  if(CMAKE_C_COMPILER_TARGET)
    set(target_option --target=${CMAKE_C_COMPILER_TARGET})
  endif()
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_C_COMPILER} ${target_option} -c ${source} -o ${object}
    DEPENDS ${source} COMMENT "Assembling the export table of ${library}")
  set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${target} PRIVATE ${object})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def_file})

  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${QUORREL_LLVM_DLLTOOL} -m ${QUORREL_DLLTOOL_MACHINE} -d ${def_file} -l $<TARGET_LINKER_FILE:${target}>
    VERBATIM)
endfunction()
