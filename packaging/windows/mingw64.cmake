# Cross build for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, which
# std::thread and Qt want).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BRIKKADO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRIKKADO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIKKADO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIKKADO_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${BRIKKADO_MINGW})
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs the build runs on the build machine (tests, the picture generator) run in Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# Programs carry their runtime (libgcc, libstdc++, winpthread) instead of wanting its DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
