# Writes a program's manual page, and a copy compressed as Debian installs it, from what the
# program itself says, so that the page cannot drift from the program:
#   cmake -DPROGRAM=path -DNAME=name -DOUTPUT=name.1 -P ManPage.cmake
# "PROGRAM --help" gives the synopsis (its "Usage:" paragraph), the one-line description
# (the paragraph after it) and the description (the rest); each command that a "Commands:"
# paragraph lists gets a section with "PROGRAM COMMAND --help"; "PROGRAM --version" ends
# the page. The texts are set as they are printed, line by line.

function(program_output result)
  execute_process(COMMAND ${PROGRAM} ${ARGN} OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "\"${NAME} ${ARGN}\" failed (${status})")
  endif()
  string(REGEX REPLACE "\n+$" "" output "${output}")
  set(${result} "${output}" PARENT_SCOPE)
endfunction()

# A text for troff: backslashes and minus signs escaped, and each line started with a
# zero-width character so that none is taken for a request. Semicolons travel through
# CMake's lists as the record separator.
string(ASCII 30 semicolon_stand_in)
function(roff_text result text)
  string(REPLACE "${semicolon_stand_in}" ";" text "${text}")
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "\n" "\n\\&" text "\\&${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# Lines kept as they are printed.
function(append_verbatim page_variable text)
  roff_text(text "${text}")
  set(${page_variable} "${${page_variable}}.nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

program_output(help --help)
program_output(version --version)

# The help's paragraphs: the usage, the one-line summary, then the description.
string(REPLACE ";" "${semicolon_stand_in}" paragraphs "${help}")
string(REGEX REPLACE "\n\n+" ";" paragraphs "${paragraphs}")
list(POP_FRONT paragraphs usage summary)
if(NOT usage MATCHES "^Usage: ")
  message(FATAL_ERROR "\"${NAME} --help\" does not start with \"Usage: \"")
endif()
string(REGEX REPLACE "^Usage: " "" usage "${usage}")
string(REGEX REPLACE "\n       " "\n" usage "${usage}")
string(REGEX REPLACE "[ \n]+" " " summary "${summary}")
string(REGEX REPLACE "\\.$" "" summary "${summary}")

string(TOUPPER "${NAME}" title)
roff_text(title "${title}")
roff_text(name "${NAME}")
roff_text(summary "${summary}")
string(REGEX MATCH "^[^\n]*" version_line "${version}")
roff_text(version_line "${version_line}")
set(page ".TH ${title} 1 \"\" \"${version_line}\" \"User Commands\"\n.SH NAME\n${name} \\- ${summary}\n.SH SYNOPSIS\n")
append_verbatim(page "${usage}")
set(page "${page}.SH DESCRIPTION\n")
set(commands)
foreach(paragraph IN LISTS paragraphs)
  append_verbatim(page "${paragraph}")
  set(page "${page}.PP\n")
  if(paragraph MATCHES "^Commands:\n")
    string(REGEX MATCHALL "\n  [a-z][a-z-]*" commands "${paragraph}")
  endif()
endforeach()
if(commands)
  set(page "${page}.SH COMMANDS\n")
  foreach(command IN LISTS commands)
    string(STRIP "${command}" command)
    program_output(command_help ${command} --help)
    roff_text(heading "${NAME} ${command}")
    set(page "${page}.SS \"${heading}\"\n")
    append_verbatim(page "${command_help}")
  endforeach()
endif()
set(page "${page}.SH VERSION\n")
append_verbatim(page "${version}")

file(WRITE ${OUTPUT} "${page}")
execute_process(COMMAND gzip -9n -c ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUTPUT} (${status})")
endif()
