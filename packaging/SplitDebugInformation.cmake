# Run by CPack once the files to package are staged: each program's debug information
# goes into NAME.debug in the folder CPACK_QUILLMARK_DEBUG_FOLDER beside the package, and
# the staged program is stripped and keeps a link to that file (its name and checksum),
# through which a debugger finds it.
set(debug_dir ${CPACK_PACKAGE_DIRECTORY}/${CPACK_QUILLMARK_DEBUG_FOLDER})
file(REMOVE_RECURSE ${debug_dir})
file(MAKE_DIRECTORY ${debug_dir})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${debug_dir} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "\"${ARGN}\" failed (${status})")
  endif()
endfunction()

file(GLOB_RECURSE staged_files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(program ${CPACK_QUILLMARK_PROGRAMS})
  set(staged)
  foreach(file ${staged_files})
    get_filename_component(name ${file} NAME)
    if(name STREQUAL program)
      list(APPEND staged ${file})
    endif()
  endforeach()
  list(LENGTH staged count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${program} is staged ${count} times: ${staged}")
  endif()
  set(debug_file ${program}.debug)
  run(${CPACK_QUILLMARK_OBJCOPY} --only-keep-debug ${staged} ${debug_file})
  run(${CPACK_QUILLMARK_OBJCOPY} --strip-all --remove-section=.comment --add-gnu-debuglink=${debug_file} ${staged})
endforeach()
