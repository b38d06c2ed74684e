# Installing and packaging. ovak finds DEPAK.DLL beside its own executable
# (through /proc/self/exe), and the library finds its worker and the engine
# beside itself, so the four stay together in LIBDIR/ovak and bin/ovak is a
# relative link to the real one there.
include(GNUInstallDirs)

set(OVAK_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/ovak)
install(TARGETS ovak depak_worker RUNTIME DESTINATION ${OVAK_PRIVATE_DIR})
install(TARGETS depak_library depak_engine LIBRARY DESTINATION ${OVAK_PRIVATE_DIR})

# Relative, so that the link holds wherever the prefix is moved or unpacked.
file(RELATIVE_PATH OVAK_LINK_TARGET /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${OVAK_PRIVATE_DIR}/ovak)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  message(STATUS \"Installing: \${bin}/ovak -> ${OVAK_LINK_TARGET}\")
  file(CREATE_LINK \"${OVAK_LINK_TARGET}\" \"\${bin}/ovak\" SYMBOLIC)
")

install(FILES doc/ovak.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES doc/DEPAK.DLL.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
install(FILES doc/depak-commands.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ovak)

# cpack -G DEB and cpack -G TGZ in the build folder.
set(CPACK_PACKAGE_NAME ovak)
set(CPACK_PACKAGE_VENDOR "OVAK developers")
set(CPACK_PACKAGE_CONTACT "OVAK developers <ovak@localhost>")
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
    "ovak loads the archiver library DEPAK.DLL, runs one command and hands the\n\
outcome back through a work file, its exit status and ARCHIVER.INI. The\n\
package ships its own DEPAK.DLL, an archiver over libarchive.")
include(CPack)
