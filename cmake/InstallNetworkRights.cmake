# Runs at install time after FlowmillV2 is in place. Ping rows need raw ICMP sockets and the
# automation server's default port 1003 is below 1024: as root the installed program gets exactly
# those two file capabilities and runs as its user; as another user the one command is printed.
set(program "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/FlowmillV2")
set(rights "cap_net_raw,cap_net_bind_service+ep")
find_program(FLOWMILL_SETCAP setcap PATHS /usr/sbin /sbin)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  message(STATUS "FlowmillV2 needs ${rights} for ping rows and ports below 1024; as root run: "
                 "setcap ${rights} ${program}")
elseif(NOT FLOWMILL_SETCAP)
  message(STATUS "setcap not found (Debian package libcap2-bin): FlowmillV2 runs without ${rights}")
else()
  execute_process(COMMAND ${FLOWMILL_SETCAP} ${rights} ${program} RESULT_VARIABLE result ERROR_VARIABLE error
                  ERROR_STRIP_TRAILING_WHITESPACE)
  if(result EQUAL 0)
    message(STATUS "Set ${rights} on ${program}: ping rows and ports below 1024 work for every user")
  else()
    # A file system without extended attributes or a container without CAP_SETFCAP: the
    # installation stands, the program runs without the rights.
    message(STATUS "Could not set ${rights} on ${program} (${error}): FlowmillV2 runs without them")
  endif()
endif()
