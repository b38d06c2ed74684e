# The libraries that Debian ships for Linux but not for mingw-w64, built once
# per build folder by scripts/windows-third-party.sh into
# ${CMAKE_BINARY_DIR}/third-party/{include,lib}; again only when a pinned
# version (windows_third_party_versions.txt), the script, the toolchain or
# the installed zlib or googletest changes. The sources are downloaded once
# into OVAK_THIRD_PARTY_SOURCES, which the builds of both widths share.
#
#   windows_third_party: libarchive over liblzma, libzstd, libbz2 and zlib,
#                        static, with the system libraries they call.
#   windows_gtest:       GoogleTest with gtest_main, static.
set(OVAK_THIRD_PARTY_SOURCES "${PROJECT_SOURCE_DIR}/build-third-party-sources"
    CACHE PATH "Where the Windows builds keep the Debian sources they download")

set(third_party_dir ${CMAKE_BINARY_DIR}/third-party)
set(third_party_lib ${third_party_dir}/lib)
set(third_party_versions ${CMAKE_CURRENT_LIST_DIR}/windows_third_party_versions.txt)
set(third_party_script ${PROJECT_SOURCE_DIR}/scripts/windows-third-party.sh)
# Link order: each library before the ones it calls.
set(third_party_libraries ${third_party_lib}/libarchive.a ${third_party_lib}/liblzma.a
                          ${third_party_lib}/libzstd.a ${third_party_lib}/libbz2.a)
set(third_party_zlib /usr/${OVAK_MINGW_PREFIX}/lib/libz.a)
set(third_party_gtest ${third_party_lib}/libgtest_main.a ${third_party_lib}/libgtest.a)

# The script takes its -j from the calling make.
add_custom_command(
  OUTPUT ${third_party_dir}/built.txt
  BYPRODUCTS ${third_party_libraries} ${third_party_gtest}
  COMMAND bash ${third_party_script} ${CMAKE_TOOLCHAIN_FILE} ${OVAK_MINGW_PREFIX}
          ${third_party_versions} ${third_party_dir} ${OVAK_THIRD_PARTY_SOURCES}
  DEPENDS ${third_party_script} ${third_party_versions} ${CMAKE_TOOLCHAIN_FILE}
          ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake
          ${CMAKE_CURRENT_LIST_DIR}/windows_gtest/gtest/internal/custom/gtest-port.h
  COMMENT "Building the third-party libraries for Windows (once per build folder)"
  VERBATIM)
add_custom_target(windows_third_party_build DEPENDS ${third_party_dir}/built.txt)
file(MAKE_DIRECTORY ${third_party_dir}/include)

add_library(windows_third_party INTERFACE)
add_dependencies(windows_third_party windows_third_party_build)
# SYSTEM: their headers' warnings are not ours.
target_include_directories(windows_third_party SYSTEM INTERFACE ${third_party_dir}/include)
# Static libarchive and liblzma without dllimport; bzlib.h declares functions,
# not pointers to fill from a DLL.
target_compile_definitions(windows_third_party INTERFACE LIBARCHIVE_STATIC LZMA_API_STATIC
                                                         BZ_EXPORT)
# CNG (bcrypt) and the older crypto API (advapi32) for zip encryption, digests
# and random numbers.
target_link_libraries(windows_third_party INTERFACE ${third_party_libraries} ${third_party_zlib}
                                                    bcrypt advapi32)

add_library(windows_gtest INTERFACE)
add_dependencies(windows_gtest windows_third_party_build)
target_include_directories(windows_gtest SYSTEM INTERFACE ${third_party_dir}/include)
target_link_libraries(windows_gtest INTERFACE ${third_party_gtest})
