# Run by `cmake --install`: writes the desktop entry with Exec naming the installed program, then
# refreshes the desktop's caches as the program does when it registers itself. The bytes are the
# ones the installed program would write, so its own check at start finds nothing to change.
# Expects QVX_DESKTOP_TEMPLATE (the entry with @QVX_EXEC@).
set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(_exec "${CMAKE_INSTALL_PREFIX}/bin/quorvinx")
# Inside the quotes of Exec these four stay special and take a backslash.
string(REPLACE "\\" "\\\\" _exec "${_exec}")
string(REPLACE "\"" "\\\"" _exec "${_exec}")
string(REPLACE "`" "\\`" _exec "${_exec}")
string(REPLACE "$" "\\$" _exec "${_exec}")
file(READ "${QVX_DESKTOP_TEMPLATE}" _entry)
string(REPLACE "@QVX_EXEC@" "${_exec}" _entry "${_entry}")
message(STATUS "Installing: ${_root}/share/applications/quorvinx.desktop")
file(WRITE "${_root}/share/applications/quorvinx.desktop" "${_entry}")
# A staged install (DESTDIR) leaves the caches to the package that ships it.
if("$ENV{DESTDIR}" STREQUAL "")
    find_program(_desktop_database update-desktop-database)
    if(_desktop_database)
        execute_process(COMMAND ${_desktop_database} "${_root}/share/applications")
    endif()
    find_program(_mime_database update-mime-database)
    if(_mime_database)
        execute_process(COMMAND ${_mime_database} "${_root}/share/mime")
    endif()
endif()
