# Installs the build tree into a fresh prefix, builds the host project in this
# folder against it through find_package alone, and runs the host in a folder
# that holds the per-user and all-users folders and the sample configuration.
# Usage: cmake -DBUILD_DIR=... -DCONFIG=... -DWORK_DIR=... -DHOST_SOURCE=... -DCONFIG_FILE=...
#              -DGENERATOR=... -DCXX_COMPILER=... [-DCXX_FLAGS=...] [-DLINKER_FLAGS=...]
#              -P RunInstalledHost.cmake
foreach(variable BUILD_DIR CONFIG WORK_DIR HOST_SOURCE CONFIG_FILE GENERATOR CXX_COMPILER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

# run(WHAT COMMAND...): fails the test when the command does.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed: ${result}")
  endif()
endfunction()

set(prefix "${WORK_DIR}/prefix")
set(host_build "${WORK_DIR}/host-build")
set(run_dir "${WORK_DIR}/run")
file(REMOVE_RECURSE "${WORK_DIR}")

run("Installing" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" --config "${CONFIG}")

# The package names none of the library's private dependencies, nor any of
# the build tree's own targets.
file(GLOB_RECURSE target_files "${prefix}/*/KettleworksTargets*.cmake")
if(NOT target_files)
  message(FATAL_ERROR "No KettleworksTargets*.cmake under ${prefix}")
endif()
foreach(file IN LISTS target_files)
  file(READ "${file}" text)
  string(REGEX MATCH "log4cxx|Boost|KettleworksUsage|KettleworksObjects|KettleworksInternal" named "${text}")
  if(named)
    message(FATAL_ERROR "${file} names ${named}")
  endif()
endforeach()

# libKettleworks.so finds the engine beside it, not in the build tree.
file(GLOB_RECURSE library "${prefix}/*/libKettleworks.so")
if(NOT library)
  message(FATAL_ERROR "No libKettleworks.so under ${prefix}")
endif()
get_filename_component(library_dir "${library}" DIRECTORY)
file(GET_RUNTIME_DEPENDENCIES
  LIBRARIES "${library}"
  PRE_INCLUDE_REGEXES "^libTestEngine\\.so$"
  PRE_EXCLUDE_REGEXES ".*"
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved)
if(NOT resolved STREQUAL "${library_dir}/libTestEngine.so")
  message(FATAL_ERROR "libKettleworks.so finds libTestEngine.so at \"${resolved}\" (unresolved: \"${unresolved}\")")
endif()

run("Configuring the host project" ${CMAKE_COMMAND} -S "${HOST_SOURCE}" -B "${host_build}" -G "${GENERATOR}"
  "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  "-DCMAKE_BUILD_TYPE=${CONFIG}"
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
  "-DCMAKE_PREFIX_PATH=${prefix}"
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
load_cache("${host_build}" READ_WITH_PREFIX host_ Kettleworks_DIR)
string(FIND "${host_Kettleworks_DIR}" "${prefix}/" position)
if(NOT position EQUAL 0)
  message(FATAL_ERROR "The host project found Kettleworks in ${host_Kettleworks_DIR}")
endif()
run("Building the host project" ${CMAKE_COMMAND} --build "${host_build}" --config "${CONFIG}")

file(GLOB_RECURSE host "${host_build}/InstalledHost" "${host_build}/*/InstalledHost")
list(GET host 0 host)
file(MAKE_DIRECTORY "${run_dir}/home" "${run_dir}/data" "${run_dir}/config")
file(COPY_FILE "${CONFIG_FILE}" "${run_dir}/Orvane.log4cxx")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "HOME=${run_dir}/home" "XDG_DATA_HOME=${run_dir}/data"
    "XDG_CONFIG_DIRS=${run_dir}/config" "${host}"
  WORKING_DIRECTORY "${run_dir}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "InstalledHost exited with ${result}")
endif()

set(log "${run_dir}/data/Marrowfinch/logs/Orvane.log")
if(NOT EXISTS "${log}")
  message(FATAL_ERROR "${log} is missing")
endif()
file(READ "${log}" text)
string(FIND "${text}" "InstalledHost read key 500" position)
if(position EQUAL -1)
  message(FATAL_ERROR "${log} lacks the host's record")
endif()
