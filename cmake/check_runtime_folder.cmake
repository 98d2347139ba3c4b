# The run script's rule for the runtime folder of the simulator's link: a missing folder is made
# with mode 0700; one that is a link, another user's (checked when run as root), writable by
# others, or in a folder that others may write without the sticky bit is refused with a message.
#   cmake -DSOURCE=<source folder> -DWORK=<empty scratch folder> -P check_runtime_folder.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)

# Runs the rule with XDG_RUNTIME_DIR set to WORK/<case>, whose folder `setup` prepares.
function(check case setup expect_ok)
  set(base ${WORK}/${case})
  set(folder ${base}/travon-${uid})
  file(MAKE_DIRECTORY ${base})
  execute_process(COMMAND chmod 700 ${base})  # whatever the umask; a case may open it
  if(NOT setup STREQUAL "")
    execute_process(COMMAND bash -c "${setup}" WORKING_DIRECTORY ${base} RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "${case}: preparing the folder failed")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_RUNTIME_DIR=${base}
                          bash -c "source '${SOURCE}/scripts/runtime_folder.sh' && travon_runtime_folder"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok)
    if(NOT result EQUAL 0 OR NOT out STREQUAL "${folder}\n")
      message(FATAL_ERROR "${case}: refused (${result}): ${out}${err}")
    endif()
    execute_process(COMMAND stat -c %a ${folder} OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${case}_mode ${mode} PARENT_SCOPE)
  else()
    if(result EQUAL 0 OR NOT out STREQUAL "" OR NOT err MATCHES "^run.sh: ${folder} cannot be used: ")
      message(FATAL_ERROR "${case}: not refused as it should be (${result}): ${out}${err}")
    endif()
  endif()
endfunction()

check(missing "" TRUE)
if(NOT missing_mode STREQUAL "700")
  message(FATAL_ERROR "the folder was made with mode ${missing_mode}, not 700")
endif()
check(own_0755 "mkdir -m 755 travon-${uid}" TRUE)
check(world_writable "mkdir -m 777 travon-${uid}" FALSE)
check(group_writable "mkdir -m 770 travon-${uid}" FALSE)
check(sticky_world_writable "mkdir -m 1777 travon-${uid}" FALSE)
check(a_link "mkdir -m 700 mine && ln -s mine travon-${uid}" FALSE)
check(a_file "touch travon-${uid}" FALSE)
check(in_a_world_writable_folder "mkdir -m 700 travon-${uid} && chmod 777 ." FALSE)
check(made_in_a_world_writable_folder "chmod 777 ." FALSE)
check(in_a_sticky_world_writable_folder "mkdir -m 700 travon-${uid} && chmod 1777 ." TRUE)
if(uid STREQUAL "0")
  check(another_users "mkdir -m 700 travon-${uid} && chown 4242 travon-${uid}" FALSE)
endif()
file(REMOVE_RECURSE ${WORK})
