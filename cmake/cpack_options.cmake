# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE). The .deb
# packages each have a summary of their own, the first line of their
# description (cmake/install.cmake); CPack's DEB generator would put the
# project's summary before every one of them.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
