# The release zip of a Windows build: `cpack -G ZIP` in the build folder makes
# ovak-VERSION-windows-PROCESSOR.zip (x86_64 or i686), one folder holding
# ovak.exe and depak.exe with our DEPAK.DLL and depak-engine.dll beside them, which is where
# each looks for the next, and the documents as Windows text.
set(OVAK_RELEASE_TEXT_DIR ${CMAKE_BINARY_DIR}/release-text)
set(release_texts "")
# A text of the source tree as OUTPUT in the zip; MANUAL renders a manual page.
function(ovak_release_text source output)
  set(manual OFF)
  if(ARGN STREQUAL "MANUAL")
    set(manual ON)
  endif()
  add_custom_command(
    OUTPUT ${OVAK_RELEASE_TEXT_DIR}/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${OVAK_RELEASE_TEXT_DIR}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/${source}
            -DOUTPUT=${OVAK_RELEASE_TEXT_DIR}/${output} -DMANUAL=${manual}
            -P ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
    COMMENT "Writing ${output} for the release zip")
  set(release_texts ${release_texts} ${OVAK_RELEASE_TEXT_DIR}/${output} PARENT_SCOPE)
endfunction()

ovak_release_text(README.md README.txt)
ovak_release_text(doc/WINDOWS.md WINDOWS.md)
ovak_release_text(doc/ovak.1 ovak.txt MANUAL)
ovak_release_text(doc/depak.1 depak.txt MANUAL)
ovak_release_text(doc/DEPAK.DLL.3 DEPAK.DLL.txt MANUAL)
ovak_release_text(doc/depak-commands.7 depak-commands.txt MANUAL)
add_custom_target(release_texts ALL DEPENDS ${release_texts})

# As targets, so that cpack strips them; the import libraries are of no use to a user.
install(TARGETS ovak depak_cli depak_library depak_engine RUNTIME DESTINATION .
        ARCHIVE DESTINATION import-libraries EXCLUDE_FROM_ALL)
install(FILES ${release_texts} DESTINATION .)

set(CPACK_PACKAGE_NAME ovak)
set(CPACK_PACKAGE_VENDOR "OVAK developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ovak-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
include(CPack)
