# The Debian package: the programs in /usr/bin, the programmer helper in
# /usr/libexec/quillmark, the programs' manual pages made from their own --help, the
# desktop entry with the icon in the usual sizes, AppStream metadata, and the
# README, the guide, the changelog and the copyright file in /usr/share/doc/quillmark.
include(GNUInstallDirs)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quillmark)
set(generated ${CMAKE_CURRENT_BINARY_DIR})

install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The helper is no command of the user's: it goes where the programs look for it.
install(TARGETS ${helpers} RUNTIME DESTINATION ${QUILLMARK_INSTALLED_HELPER_DIR})

# Manual pages, remade whenever a program changes so that they say what its --help says.
set(manual_pages)
foreach(program ${programs})
  set(page ${generated}/man/${program}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program} -DOUTPUT=${page}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/ManPage.cmake
    DEPENDS ${program} ${CMAKE_CURRENT_SOURCE_DIR}/ManPage.cmake
    COMMENT "Writing the manual page of ${program}"
    VERBATIM)
  list(APPEND manual_pages ${page})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})

if(TARGET quillmark)
  # The icon, painted in the sizes desktops look for.
  set(icon_sizes 16 22 24 32 48 64 128 256)
  set(icon_dir ${generated}/icons)
  set(icon_files)
  foreach(size ${icon_sizes})
    list(APPEND icon_files ${icon_dir}/quillmark-${size}.png)
    install(FILES ${icon_dir}/quillmark-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quillmark.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND quillmark_icon_painter ${icon_dir} ${icon_sizes}
    DEPENDS quillmark_icon_painter
    COMMENT "Painting the icon for the desktop"
    VERBATIM)
  add_custom_target(desktop_icons ALL DEPENDS ${icon_files})

  string(REPLACE "&" "&amp;" QUILLMARK_APPLICATION_TITLE_XML "${QUILLMARK_APPLICATION_TITLE}")
  string(REPLACE "&" "&amp;" QUILLMARK_SUMMARY_XML "${QUILLMARK_SUMMARY}")
  configure_file(linux/quillmark.desktop.in ${generated}/${QUILLMARK_APPLICATION_ID}.desktop @ONLY)
  configure_file(linux/quillmark.metainfo.xml.in ${generated}/${QUILLMARK_APPLICATION_ID}.metainfo.xml @ONLY)
  install(FILES ${generated}/${QUILLMARK_APPLICATION_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${generated}/${QUILLMARK_APPLICATION_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The copyright file in Debian's format, with the licence's text as its continuation lines.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(license_text "")
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND license_text " .\n")
  else()
    string(APPEND license_text " ${line}\n")
  endif()
endforeach()
configure_file(linux/copyright.in ${generated}/copyright @ONLY)
file(APPEND ${generated}/copyright "${license_text}")
configure_file(linux/changelog.in ${generated}/changelog @ONLY)
add_custom_command(
  OUTPUT ${generated}/changelog.gz
  COMMAND gzip -9nkf ${generated}/changelog
  DEPENDS ${generated}/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${generated}/changelog.gz)
install(FILES ${generated}/copyright ${generated}/changelog.gz ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md DESTINATION ${doc_dir}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${doc_dir}/docs)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT architecture)
  set(architecture amd64)
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_FILE_NAME quillmark_${PROJECT_VERSION}_${architecture})
set(CPACK_DEBIAN_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${architecture})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUILLMARK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS openocd)
set(CPACK_QUILLMARK_PROGRAMS ${programs} ${helpers})
