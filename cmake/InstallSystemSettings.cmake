# Runs at install time after the programs, the documents and flowmill-guide are in place. What a
# Windows set-up left in the machine-wide registry for every user goes into FlowmillV2's
# system-scope settings ($XDG_CONFIG_DIRS, default /etc/xdg: Orvane/FlowmillV2.ini, readable by
# every user): the help page table, the guide's date, and the paths of FlowmillV2 and Reruzoziz
# (the Automation Tool menu works before the tool's first start). Only root may write there; as
# another user, and for a staged install (DESTDIR, the package's own set-up does it), the one
# command is printed. The demo install of scripts/run.sh into the build folder
# (FLOWMILL_DEMO_INSTALL=1) leaves them as they are: they would point every user at a build folder.
set(docs "${CMAKE_INSTALL_PREFIX}/share/${FLOWMILL_SUITE_FOLDER}")
set(tool "${CMAKE_INSTALL_PREFIX}/libexec/${FLOWMILL_SUITE_FOLDER}/flowmill-guide")
set(command "${tool}" install "${docs}/FlowmillV2Standard_UserGuide.pdf"
            "${docs}/FlowmillV2Standard_UserGuide.pages" "${CMAKE_INSTALL_PREFIX}/bin")
list(JOIN command " " shown)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if("$ENV{FLOWMILL_DEMO_INSTALL}" STREQUAL "1")
  message(STATUS "Demo install: the machine-wide settings are left as they are")
elseif(NOT "$ENV{DESTDIR}" STREQUAL "")
  message(STATUS "Staged install: once installed, as root run: ${shown}")
elseif(NOT uid STREQUAL "0")
  message(STATUS "Help and the Automation Tool menu need the machine-wide settings; as root run: ${shown}")
else()
  execute_process(COMMAND ${command} RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_VARIABLE output
                  ERROR_STRIP_TRAILING_WHITESPACE OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(result EQUAL 0)
    message(STATUS "Wrote the help page table, the guide's date and the programs' paths into ${output}")
  else()
    # A read-only /etc, for one: the programs stand, Help waits for the command.
    message(WARNING "Could not write the machine-wide settings (${error}); as root run: ${shown}")
  endif()
endif()
