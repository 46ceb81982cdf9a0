# A test of the install rules: installs the build into a fresh folder under
# the build folder (DESTDIR) and has e2e_installed start the installed quorvel
# as its desktop entry says.
#   cmake -DBUILD=<build folder> -DROOT=<folder> -DCHECK=<e2e_installed> -P ...
file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${ROOT})
set(ENV{DESTDIR} ${ROOT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD}
  OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install ${BUILD} failed")
endif()
unset(ENV{DESTDIR})
set(ENV{QUORVEL_INSTALLED_ROOT} ${ROOT})
execute_process(COMMAND ${CHECK} RESULT_VARIABLE failed)
file(REMOVE_RECURSE ${ROOT})
if(failed)
  message(FATAL_ERROR "the installed quorvel did not start as its desktop "
    "entry says")
endif()
