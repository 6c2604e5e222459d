# Installing the toolkit: the library with its headers and CMake package
# (find_package(xbt CONFIG) gives xbt::xbt), the two programs with their man
# pages, and the Debian package made from the same rules (cpack -G DEB).
include(CMakePackageConfigHelpers)

# Everything installed here goes into the package xbt-toolkit; the Python
# module (python/CMakeLists.txt) is the component "python" of its own.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME toolkit)

set(XBT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/xbt)

# The converter's library goes with the core library: it needs nothing
# else, and the reader of any file (the component any) reads exports with it.
install(TARGETS xbt xbt_converter EXPORT xbtTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Every header of the library's folders; the glob is checked again at each
# build, so a header added to a folder is installed without a line of its
# own. They land under include/xbt/<folder>/ and include one another relative
# to themselves.
foreach(folder IN LISTS XBT_LIBRARY_FOLDERS ITEMS converter)
  file(GLOB headers CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.def)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/xbt/${folder})
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/include/xbt/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/xbt)

install(EXPORT xbtTargets NAMESPACE xbt:: DESTINATION ${XBT_CMAKE_DIR})

# Each outside format is a component with a targets file of its own, read
# only when the component is asked for, after its dependency has been found:
# a user of the core library alone needs neither netCDF nor ecCodes. Other
# libraries beside the core one (views/) are components the same way, their
# headers under include/xbt/<their folder>.
get_property(XBT_FORMATS GLOBAL PROPERTY XBT_FORMATS)
get_property(XBT_OTHER_COMPONENTS GLOBAL PROPERTY XBT_COMPONENTS)
set(XBT_FORMAT_DEPENDENCIES "")
foreach(format IN LISTS XBT_FORMATS XBT_OTHER_COMPONENTS)
  get_property(folder GLOBAL PROPERTY XBT_COMPONENT_FOLDER_${format})
  if(NOT folder)
    set(folder formats/${format})
  endif()
  install(TARGETS xbt_${format} EXPORT xbt_${format}Targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT xbt_${format}Targets NAMESPACE xbt:: DESTINATION ${XBT_CMAKE_DIR})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/xbt/${folder})
  get_property(dependency GLOBAL PROPERTY XBT_FORMAT_DEPENDENCY_${format})
  get_property(components GLOBAL PROPERTY XBT_FORMAT_COMPONENTS_${format})
  string(APPEND XBT_FORMAT_DEPENDENCIES "set(_xbt_dependency_${format} \"${dependency}\")\n"
    "set(_xbt_components_${format} \"${components}\")\n")
endforeach()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/xbtConfig.cmake.in
  ${PROJECT_BINARY_DIR}/xbtConfig.cmake
  INSTALL_DESTINATION ${XBT_CMAKE_DIR})
# A request for another major version is refused: within one, the record
# layout and the interface only grow.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/xbtConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/xbtConfig.cmake ${PROJECT_BINARY_DIR}/xbtConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/Findwreport.cmake
  DESTINATION ${XBT_CMAKE_DIR})

# The programs. The xbt program is built in tools/ when that folder is part
# of the build; this file is read after every folder has been added.
# Man pages are installed compressed, as Debian installs them.
function(xbt_install_program target page)
  set(source ${PROJECT_SOURCE_DIR}/man/${page})
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND sh -c "gzip -9n -c '${source}' > '${compressed}'"
    DEPENDS ${source}
    COMMENT "Compressing man page ${page}"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${compressed})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

xbt_install_program(OVRAConverter OVRAConverter.1)
if(TARGET xbt_cli)
  xbt_install_program(xbt_cli xbt.1)
endif()

# The Debian packages: everything above under /usr in xbt-toolkit, and the
# Python module in python3-xbt. Python modules go into packages of their own,
# as Debian's policy has them: the module is built for Debian's python3 and
# needs numpy, xarray and netCDF4, which the programs and the library never
# need. Their run-time libraries (the C and C++ run-time, ecCodes, wreport, netCDF)
# are read from the programs and the extension by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME xbt-toolkit)
set(CPACK_PACKAGE_VENDOR "XBT toolkit")
set(CPACK_PACKAGE_CONTACT "XBT toolkit maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Ship-borne XBT profiles: MK21 exports to binary records, BATHY text and back")
set(CPACK_PACKAGE_DESCRIPTION
  "OVRAConverter turns the MK21 profile export files of a directory into compact,
CRC-tagged binary XBT records. The xbt program inspects, verifies, compares and
plots those records and exchanges them as WMO FM 63 BATHY text and WMO BUFR.
The package also holds the report library (static, with its headers and CMake
package: find_package(xbt) gives xbt::xbt).")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)  # the programs without their debugging symbols
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_TOOLKIT_PACKAGE_NAME xbt-toolkit)
if(TARGET xbt_python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-xbt)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "The Python module of the toolkit: import xbt reads every file the toolkit
reads into casts whose levels are numpy arrays, runs quality control, sound
speed, the corrections and the writers on them, and gives xarray the engine
xbt, which opens those files as the CF profiles the toolkit writes.")
  string(REGEX MATCH "^[0-9]+\\.[0-9]+" xbt_python_minor "${Python_VERSION}")
  math(EXPR xbt_python_next "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${xbt_python_minor}), python3 (<< ${Python_VERSION_MAJOR}.${xbt_python_next}), python3-numpy, python3-xarray, python3-netcdf4")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-dask)  # xarray.open_mfdataset
endif()
include(CPack)
