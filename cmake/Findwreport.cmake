# Findwreport: Debian's libwreport-dev, a C++ library of BUFR and CREX
# bulletins, ships a pkg-config file and no CMake package. This finds its
# headers and library and gives the imported target wreport::wreport; it is
# installed beside the package configuration, which finds the library the
# same way for a user of the bufr component.
find_path(wreport_INCLUDE_DIR wreport/bulletin.h)
find_library(wreport_LIBRARY wreport)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(wreport REQUIRED_VARS wreport_LIBRARY wreport_INCLUDE_DIR)
if(wreport_FOUND AND NOT TARGET wreport::wreport)
  add_library(wreport::wreport UNKNOWN IMPORTED)
  set_target_properties(wreport::wreport PROPERTIES
    IMPORTED_LOCATION "${wreport_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${wreport_INCLUDE_DIR}")
endif()
mark_as_advanced(wreport_INCLUDE_DIR wreport_LIBRARY)
