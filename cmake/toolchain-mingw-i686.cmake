# Cross-compiles for 32-bit Windows with MinGW-w64 (posix thread model).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KESTRUM_MINGW_TRIPLE i686-w64-mingw32)
set(KESTRUM_MINGW_DEPS mingw)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRUM_MINGW_TRIPLE KESTRUM_MINGW_DEPS)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
