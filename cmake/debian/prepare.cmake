# Run by CPack on what it has installed for each generator, before it packs
# it (CPACK_PRE_BUILD_SCRIPTS). For the .deb packages it adds what Debian
# asks of every binary package: the copyright file in Debian's
# machine-readable format and the changelog in each package's documentation
# folder, the changelog and the manual pages compressed with gzip -9n, and
# the lintian overrides, each with its reason, where they apply. The
# other generators keep the tree as cmake --install makes it.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  foreach(component_package IN LISTS CPACK_VEL_DEBIAN_PACKAGES)
    string(REPLACE ":" ";" component_package ${component_package})
    list(GET component_package 0 component)
    list(GET component_package 1 package)
    set(root ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
    set(doc ${root}/${CPACK_VEL_DOCDIR}/${package})
    file(COPY ${CPACK_VEL_DEBIAN_SOURCE}/copyright ${CPACK_VEL_DEBIAN_BUILT}/changelog DESTINATION ${doc}
         FILE_PERMISSIONS ${readable})
    file(GLOB pages ${root}/${CPACK_VEL_MANDIR}/man*/*)
    foreach(file IN LISTS pages ITEMS ${doc}/changelog)
      execute_process(COMMAND ${CPACK_VEL_GZIP} -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    set(overrides ${CPACK_VEL_DEBIAN_SOURCE}/${package}.lintian-overrides)
    if(component STREQUAL "library")  # libvel1, libvel2, ...: the overrides of the shared library
      set(overrides ${CPACK_VEL_DEBIAN_SOURCE}/libvel.lintian-overrides)
    endif()
    # The programs are statically linked only where the toolchain can.
    if(EXISTS ${overrides} AND (NOT component STREQUAL "programs" OR CPACK_VEL_PROGRAMS_STATIC))
      file(MAKE_DIRECTORY ${root}/share/lintian/overrides)
      file(COPY_FILE ${overrides} ${root}/share/lintian/overrides/${package})
      file(CHMOD ${root}/share/lintian/overrides/${package} FILE_PERMISSIONS ${readable})
    endif()
  endforeach()
endif()
