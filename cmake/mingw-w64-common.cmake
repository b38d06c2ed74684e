# What the two mingw-w64 toolchain files share; each sets OVAK_MINGW_PREFIX
# and CMAKE_SYSTEM_PROCESSOR, then includes this one.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${OVAK_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${OVAK_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${OVAK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OVAK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Every program and library links the compiler's runtime statically, so that
# nothing but the system's own DLLs is needed beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
