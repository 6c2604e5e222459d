# Gives every target built from the project's own sources the project's
# warnings (and, when asked for, the sanitizers) through the INTERFACE target
# xbt_options: the library, the programs, the tests, benchmarks and fuzz
# targets, wherever in the tree they are defined. Applied once every folder has
# been added, so a new folder needs no line of its own. Each target links it
# for itself alone (it is not among the usage requirements), so that neither
# an installed xbt::xbt nor a build that pulls this project in with
# add_subdirectory passes the flags on.
function(xbt_apply_project_options directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      # The property rather than target_link_libraries, which would clash
      # with a folder that links its target without a PRIVATE/PUBLIC keyword.
      set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES xbt_options)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    xbt_apply_project_options(${subdirectory})
  endforeach()
endfunction()
