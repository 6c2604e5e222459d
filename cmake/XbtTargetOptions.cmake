# Gives every target built from the project's own sources the project's
# warnings (and, when asked for, the sanitizers) through the INTERFACE target
# xbt_options: the library, the programs, the tests, benchmarks and fuzz
# targets, wherever in the tree they are defined. Applied once every folder has
# been added, so a new folder needs no line of its own. Linked as a build-tree
# requirement only, so that neither an installed xbt::xbt nor a build that
# pulls this project in with add_subdirectory passes the flags on.
function(xbt_apply_project_options directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:xbt_options>)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    xbt_apply_project_options(${subdirectory})
  endforeach()
endfunction()
