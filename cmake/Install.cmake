# What `cmake --install` puts under CMAKE_INSTALL_PREFIX (GNU layout), and the Debian
# package scripts/package.sh makes of it with CPack. The installed programs find the sample
# relative to their own folder (platform/data_folder.h), so the prefix is free.

set(LF_APP_ID org.lumaflash.Lumaflash)
set(LF_UDEV_RULES_DIR lib/udev/rules.d CACHE STRING
    "udev rules folder, relative to the install prefix")
set(LF_PROJECT_URL "https://lumaflash.example" CACHE STRING "The project's home page")
set(LF_SCREENSHOT_URL "${LF_PROJECT_URL}/screenshots" CACHE STRING
    "Where the screenshots of docs/screenshots are published")
set(LF_PACKAGE_MAINTAINER "Lumaflash developers <maintainers@lumaflash.example>" CACHE STRING
    "Maintainer of the Debian package")
option(LF_MAN_PAGES "Build and install the manual pages (needs help2man)" OFF)

set(LF_FULL_DATA_DIR ${CMAKE_INSTALL_PREFIX}/${LF_DATA_INSTALL_DIR})
set(LF_FULL_UDEV_RULES_DIR ${CMAKE_INSTALL_PREFIX}/${LF_UDEV_RULES_DIR})
set(lf_res ${PROJECT_SOURCE_DIR}/res)
set(lf_out ${CMAKE_BINARY_DIR}/res)

set(lf_programs lumaflash lumaflash-update pnutool lumaflash-hid)
install(TARGETS ${lf_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# What the emulated demo needs: the sample update file.
install(FILES ${LF_BUILD_DATA_DIR}/sample.pnu DESTINATION ${LF_DATA_INSTALL_DIR})

install(FILES ${lf_out}/udev/70-lumaflash.rules DESTINATION ${LF_UDEV_RULES_DIR})

# Desktop integration: menu entry, the .pnu type, icon, software-centre metadata.
install(FILES ${lf_res}/desktop/${LF_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${lf_res}/desktop/lumaflash-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME lumaflash.xml)
configure_file(${lf_res}/desktop/${LF_APP_ID}.metainfo.xml.in
               ${lf_out}/desktop/${LF_APP_ID}.metainfo.xml @ONLY)
install(FILES ${lf_out}/desktop/${LF_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${lf_res}/icons/lumaflash-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${LF_APP_ID}.png)
endforeach()
install(FILES ${lf_res}/icons/lumaflash.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${LF_APP_ID}.svg)

# The Ansible collection lumaflash.monitor, where ansible-core looks for the system's
# collections (its modules drive lumaflash-update on the managed machine).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/integrations/ansible/lumaflash/monitor/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ansible/collections/ansible_collections/lumaflash/monitor
        PATTERN __pycache__ EXCLUDE PATTERN .flake8 EXCLUDE PATTERN *.tar.gz EXCLUDE)

# Copyright and the package's change log (compressed without a time stamp, as Debian wants).
set(lf_doc ${CMAKE_INSTALL_DATADIR}/doc/lumaflash)
configure_file(${lf_res}/package/changelog.in ${lf_out}/package/changelog @ONLY)
add_custom_command(
  OUTPUT ${lf_out}/package/changelog.gz
  COMMAND gzip -9nf ${lf_out}/package/changelog
  DEPENDS ${lf_res}/package/changelog.in
  COMMENT "Compressing the package change log"
  VERBATIM)
add_custom_target(lf_changelog ALL DEPENDS ${lf_out}/package/changelog.gz)
install(FILES ${lf_res}/package/copyright ${lf_out}/package/changelog.gz DESTINATION ${lf_doc})

# A manual page per program, made by help2man from the program's own --help (so it never
# disagrees with it) and the sections in res/man/<program>.h2m.in.
if(LF_MAN_PAGES)
  find_program(LF_HELP2MAN help2man REQUIRED)
  set(lf_man_pages)
  foreach(program IN LISTS lf_programs)
    set(include ${lf_out}/man/${program}.h2m)
    set(page ${lf_out}/man/${program}.1)
    configure_file(${lf_res}/man/${program}.h2m.in ${include} @ONLY)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LANGUAGE=en LC_ALL=C.UTF-8
              ${LF_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
              --include=${include} --output=${page} $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program} ${include}
      COMMENT "Writing the manual page of ${program}"
      VERBATIM)
    list(APPEND lf_man_pages ${page}.gz)
  endforeach()
  add_custom_target(lf_man_pages ALL DEPENDS ${lf_man_pages})
  install(FILES ${lf_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Everything the install takes, so that scripts/package.sh builds no tests.
add_custom_target(lf_install_contents)
add_dependencies(lf_install_contents ${lf_programs} lf_sample_pnu lf_changelog)
if(LF_MAN_PAGES)
  add_dependencies(lf_install_contents lf_man_pages)
endif()

include(cmake/Package.cmake)
