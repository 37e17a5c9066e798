# Runs ExampleHost in a fresh folder that holds the sample configuration, with
# the per-user and all-users folders inside it, and checks its log files.
# Usage: cmake -DEXAMPLE_HOST=... -DCONFIG_FILE=... -DRUN_DIR=... -P RunExampleHost.cmake
foreach(variable EXAMPLE_HOST CONFIG_FILE RUN_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${RUN_DIR}")
# An empty all-users folder, so the configuration comes from the current folder.
file(MAKE_DIRECTORY "${RUN_DIR}/data" "${RUN_DIR}/config")
file(COPY_FILE "${CONFIG_FILE}" "${RUN_DIR}/Orvane.log4cxx")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${RUN_DIR}/data" "XDG_CONFIG_DIRS=${RUN_DIR}/config" "${EXAMPLE_HOST}"
  WORKING_DIRECTORY "${RUN_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ExampleHost exited with ${result}")
endif()

set(logs "${RUN_DIR}/data/Marrowfinch/logs")
foreach(log Orvane.log Orvane.xml)
  if(NOT EXISTS "${logs}/${log}")
    message(FATAL_ERROR "${logs}/${log} is missing")
  endif()
endforeach()
file(READ "${logs}/Orvane.log" text)
string(FIND "${text}" "Log Writer started." position)
if(position EQUAL -1)
  message(FATAL_ERROR "${logs}/Orvane.log lacks \"Log Writer started.\"")
endif()
