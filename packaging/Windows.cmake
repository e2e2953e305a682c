# The Windows zip: the programs, linked statically, with the README and the guide as text
# files with Windows line ends, and the licence followed by the notices of the libraries
# linked into the programs.
set(text_dir ${CMAKE_CURRENT_BINARY_DIR}/zip-texts)
install(TARGETS ${programs} ${helpers} RUNTIME DESTINATION .)

# Writes the sources, one after the other, into text_dir/NAME with CRLF line ends.
function(windows_text name)
  set(text "")
  foreach(source ${ARGN})
    file(READ ${source} content)
    string(APPEND text "${content}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endforeach()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${text_dir}/${name} "${text}")
  install(FILES ${text_dir}/${name} DESTINATION .)
endfunction()
windows_text(README.txt ${PROJECT_SOURCE_DIR}/README.md)
windows_text(guide.txt ${PROJECT_SOURCE_DIR}/docs/guide.md)
windows_text(LICENSE.txt ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/windows/third-party-notices.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME quillmark-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_QUILLMARK_PROGRAMS ${programs} ${helpers})
list(TRANSFORM CPACK_QUILLMARK_PROGRAMS APPEND .exe)
