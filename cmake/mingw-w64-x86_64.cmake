# Cross-builds the Windows programs (64-bit) on Debian with MinGW-w64's posix-threads
# compilers, whose C++ library has std::thread. Every program links libgcc, libstdc++ and
# winpthread statically, so that it needs no DLL beside it but OpenAL Soft's.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCLATTERBOX_WIN_DEPS=<the folder scripts/windows-deps built>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CB_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CB_MINGW_TRIPLE}-windres)

# The Windows libraries: MinGW's own, and SDL2, OpenAL Soft, Rubber Band and GoogleTest
# built for Windows into CLATTERBOX_WIN_DEPS. The build's own tools still come from the host.
set(CLATTERBOX_WIN_DEPS "$ENV{CLATTERBOX_WIN_DEPS}" CACHE PATH "The Windows libraries' prefix")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CLATTERBOX_WIN_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${CB_MINGW_TRIPLE} ${CLATTERBOX_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers for the Windows libraries only, never for the host's.
if(CLATTERBOX_WIN_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${CLATTERBOX_WIN_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# -static: libgcc, libstdc++, winpthread and SDL2 go into the program; OpenAL Soft is
# linked through its import library by full path and stays a DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
