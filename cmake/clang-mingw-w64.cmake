# Cross-compiling for Windows with clang and lld for the mingw-w64 target named
# by the including toolchain file (quorrel_mingw_target, CMAKE_SYSTEM_PROCESSOR).
# gcc's mingw-w64 installation (win32 thread model) supplies the C++ headers and
# the static run-times, libstdc++ and libgcc, as it does for the gcc build; lld
# writes the PDB that Visual Studio and WinDbg read.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${quorrel_mingw_target})
set(CMAKE_CXX_COMPILER_TARGET ${quorrel_mingw_target})
set(CMAKE_ASM_COMPILER_TARGET ${quorrel_mingw_target})
set(CMAKE_RC_COMPILER ${quorrel_mingw_target}-windres)
set(CMAKE_SYSROOT /usr/${quorrel_mingw_target})

# gcc's own folder: libgcc.a, libstdc++.a, crtbegin.o and the C++ headers.
execute_process(COMMAND ${quorrel_mingw_target}-gcc-win32 -print-libgcc-file-name
  OUTPUT_VARIABLE quorrel_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(quorrel_gcc_dir "${quorrel_libgcc}" DIRECTORY)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
  ${quorrel_gcc_dir}/include/c++
  ${quorrel_gcc_dir}/include/c++/${quorrel_mingw_target}
  ${quorrel_gcc_dir}/include/c++/backward)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -B${quorrel_gcc_dir} -L${quorrel_gcc_dir}")
endforeach()

# llvm-strip keeps the PE time stamp and the debug directory that names the PDB.
find_program(CMAKE_STRIP NAMES llvm-strip llvm-strip-14 REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${quorrel_mingw_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
