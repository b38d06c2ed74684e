# Installing and packaging. ovak and depak find DEPAK.DLL beside their own
# executables (through /proc/self/exe), and the library finds its worker and
# the engine beside itself, so the five stay together in LIBDIR/ovak and
# bin/ovak and bin/depak are relative links to the real ones there.
include(GNUInstallDirs)

# Who answers for the package: set it for a package that leaves the house.
set(OVAK_MAINTAINER "OVAK developers <ovak-developers@example.org>"
    CACHE STRING "The Maintainer field of the Debian package: NAME <ADDRESS>")

set(OVAK_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/ovak)
install(TARGETS ovak depak_cli depak_worker RUNTIME DESTINATION ${OVAK_PRIVATE_DIR})
install(TARGETS depak_library depak_engine LIBRARY DESTINATION ${OVAK_PRIVATE_DIR})

# Relative, so that the links hold wherever the prefix is moved or unpacked.
foreach(program ovak depak)
  file(RELATIVE_PATH link_target /prefix/${CMAKE_INSTALL_BINDIR}
       /prefix/${OVAK_PRIVATE_DIR}/${program})
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    message(STATUS \"Installing: \${bin}/${program} -> ${link_target}\")
    file(CREATE_LINK \"${link_target}\" \"\${bin}/${program}\" SYMBOLIC)
  ")
endforeach()

# The manual pages compressed, as Debian wants them and man reads them:
# gzip -9n, so that the bytes do not depend on the build's time.
set(OVAK_MANUAL_DIR ${CMAKE_BINARY_DIR}/manuals)
set(compressed_manuals "")
foreach(page ovak.1 depak.1 DEPAK.DLL.3 depak-commands.7)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  add_custom_command(
    OUTPUT ${OVAK_MANUAL_DIR}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${OVAK_MANUAL_DIR}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/${page} > ${OVAK_MANUAL_DIR}/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND compressed_manuals ${OVAK_MANUAL_DIR}/${page}.gz)
  install(FILES ${OVAK_MANUAL_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(compressed_manuals ALL DEPENDS ${compressed_manuals})

install(FILES README.md doc/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ovak)
# The changelog of a native Debian package, naming its maintainer.
configure_file(doc/changelog.in ${OVAK_MANUAL_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${OVAK_MANUAL_DIR}/changelog.gz
  COMMAND gzip -9n -c ${OVAK_MANUAL_DIR}/changelog > ${OVAK_MANUAL_DIR}/changelog.gz
  DEPENDS ${OVAK_MANUAL_DIR}/changelog)
add_custom_target(compressed_changelog ALL DEPENDS ${OVAK_MANUAL_DIR}/changelog.gz)
install(FILES ${OVAK_MANUAL_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ovak)
install(FILES cli/depak.bash-completion DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        RENAME depak)

# cpack -G DEB and cpack -G TGZ in the build folder.
set(CPACK_PACKAGE_NAME ovak)
set(CPACK_PACKAGE_VENDOR "OVAK developers")
set(CPACK_PACKAGE_CONTACT "${OVAK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OVAK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The engine is the only part that needs more than libc: libarchive, the
# compressors its threads call directly (zlib, liblzma, libzstd) and the C++
# runtime (ovak and DEPAK.DLL link theirs statically or not at all).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libarchive13 (>= 3.6), zlib1g, liblzma5, libzstd1, libseccomp2, libstdc++6, libgcc-s1")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "depak packs, lists, tests and extracts archives from a shell, and ovak\n\
loads the archiver library DEPAK.DLL for programs, runs one command and\n\
hands the outcome back through a work file, its exit status and\n\
ARCHIVER.INI. The package ships its own DEPAK.DLL, an archiver over\n\
libarchive.")
include(CPack)
