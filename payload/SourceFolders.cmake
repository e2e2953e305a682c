# The payload's sources by job: start-up and launch, external-flash hooks, display and
# drawing, menus and pages, file records and formats, and the device surface they all
# share (register names, stock firmware, memory windows, the payload's RAM and its
# configuration block). Sets payload_include_dirs to these folders under src/.
set(payload_include_dirs start flash display menus files device)
list(TRANSFORM payload_include_dirs PREPEND ${CMAKE_CURRENT_LIST_DIR}/src/)
