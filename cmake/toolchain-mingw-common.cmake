# What both MinGW-w64 toolchains share; the including file sets KESTRUM_MINGW_TRIPLE and
# KESTRUM_MINGW_DEPS (the folder under build/deps that scripts/setup fills for it).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${KESTRUM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTRUM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${KESTRUM_MINGW_TRIPLE}-windres)

# SSE2 arithmetic everywhere (both builds compute alike); the entries realign the stack
# themselves on i686 (see common/StackAlign.h).
set(CMAKE_C_FLAGS_INIT   "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# Static runtime: the DLL needs nothing but Windows system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Libraries cross-built by scripts/setup (libjpeg-turbo, libsndfile, GoogleTest) live in this
# repository's build/deps/<KESTRUM_MINGW_DEPS>; -DKESTRUM_DEPS_PREFIX=<dir> points elsewhere.
if(NOT KESTRUM_DEPS_PREFIX)
  get_filename_component(KESTRUM_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/deps/${KESTRUM_MINGW_DEPS}" ABSOLUTE)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRUM_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${KESTRUM_MINGW_TRIPLE} "${KESTRUM_DEPS_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${KESTRUM_DEPS_PREFIX}")
list(REMOVE_DUPLICATES CMAKE_PREFIX_PATH)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test executables run under Wine with a private prefix (a 64-bit one for 64-bit programs).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
