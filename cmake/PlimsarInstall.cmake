# What `cmake --install` puts where, and the icon files made from data/plimsar.svg.
#
# Linux: the program in bin/, the shipped site rules in share/plimsar/, the
# desktop entry, the AppStream metadata, the icons of the hicolor theme and the
# manual page. Windows: a flat folder of plimsar.exe, the site rules, the README
# and the licence (what the installer and the zip hold).

include(GNUInstallDirs)

# Where the AppStream metadata points users and screenshots at.
set(PLIMSAR_HOMEPAGE "https://github.com/plimsar/plimsar" CACHE STRING "The project's home page")

set(plimsar_data ${PROJECT_SOURCE_DIR}/data)
set(plimsar_generated ${PROJECT_BINARY_DIR}/generated)
set(plimsar_icon_svg ${plimsar_data}/plimsar.svg)
# The icon sizes made from the SVG: the usual hicolor sizes, the .ico's among them.
set(plimsar_icon_sizes 16 22 24 32 48 64 128 256)
set(plimsar_ico_sizes 16 24 32 48 64 256)

find_program(PLIMSAR_RSVG_CONVERT rsvg-convert REQUIRED)
set(plimsar_icon_pngs)
foreach(size IN LISTS plimsar_icon_sizes)
  set(png ${plimsar_generated}/icons/${size}/plimsar.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${plimsar_generated}/icons/${size}
                     COMMAND ${PLIMSAR_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${plimsar_icon_svg}
                     DEPENDS ${plimsar_icon_svg}
                     COMMENT "Drawing the ${size}px icon" VERBATIM)
  list(APPEND plimsar_icon_pngs ${png})
endforeach()

if(PLIMSAR_WIN)
  # The executable's icon, compiled into plimsar.exe by app/plimsar.rc.
  find_program(PLIMSAR_ICOTOOL icotool REQUIRED)
  set(ico_pngs)
  foreach(size IN LISTS plimsar_ico_sizes)
    list(APPEND ico_pngs ${plimsar_generated}/icons/${size}/plimsar.png)
  endforeach()
  add_custom_command(OUTPUT ${plimsar_generated}/plimsar.ico
                     COMMAND ${PLIMSAR_ICOTOOL} -c -o ${plimsar_generated}/plimsar.ico ${ico_pngs}
                     DEPENDS ${ico_pngs} COMMENT "Making plimsar.ico" VERBATIM)
  add_custom_target(plimsar_icon DEPENDS ${plimsar_generated}/plimsar.ico)
  foreach(program plimsar plimsar_test)
    add_dependencies(${program} plimsar_icon)
  endforeach()
  set_source_files_properties(${PROJECT_SOURCE_DIR}/app/plimsar.rc PROPERTIES
                              OBJECT_DEPENDS ${plimsar_generated}/plimsar.ico)

  install(TARGETS plimsar RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/resolve/rules.toml ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
else()
  add_custom_target(plimsar_icons ALL DEPENDS ${plimsar_icon_pngs})
  configure_file(${plimsar_data}/io.github.plimsar.Plimsar.metainfo.xml.in
                 ${plimsar_generated}/io.github.plimsar.Plimsar.metainfo.xml @ONLY)
  configure_file(${plimsar_data}/plimsar.1.in ${plimsar_generated}/plimsar.1 @ONLY)

  install(TARGETS plimsar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/resolve/rules.toml DESTINATION ${CMAKE_INSTALL_DATADIR}/plimsar)
  install(FILES ${plimsar_data}/io.github.plimsar.Plimsar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${plimsar_generated}/io.github.plimsar.Plimsar.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${plimsar_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size IN LISTS plimsar_icon_sizes)
    install(FILES ${plimsar_generated}/icons/${size}/plimsar.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${plimsar_generated}/plimsar.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
