# Mini play and the notices end to end (play_e2e.py), beside the shell's
# scenarios; included from this folder's CMakeLists.txt.
if(PLIMSAR_WIN AND PLIMSAR_TESTS AND TARGET plimsar_test AND TARGET window_probe)
  plimsar_add_e2e_test(play_e2e DRIVER play_e2e.py ARTIFACTS artifacts-play LABELS win e2e TIMEOUT 600
                       ARGS --engine PCRE2)
  # The same plays with the site rules on VBScript.RegExp, the reference the
  # test build can still select.
  plimsar_add_e2e_test(play_vbscript_rules_e2e DRIVER play_e2e.py ARTIFACTS artifacts-play-vbscript-rules
                       LABELS win e2e TIMEOUT 600 ARGS --engine VBScript.RegExp --select-engine VBScript.RegExp)
  # The same plays on a Windows whose VBScript is gone: PCRE2 takes the
  # component's place.
  plimsar_add_e2e_test(play_without_vbscript_e2e DRIVER play_e2e.py ARTIFACTS artifacts-play-without-vbscript
                       LABELS win e2e TIMEOUT 600 ARGS --engine PCRE2 --without-vbscript)
endif()
# Addresses from outside: the command line, a second start, a dropped link,
# --help and --version. The drop comes from another program of the X display:
# the GTK drag source, built here for the build machine with its own compiler.
if(PLIMSAR_WIN AND PLIMSAR_TESTS AND TARGET plimsar_test AND TARGET window_probe)
  find_program(PLIMSAR_HOST_CXX NAMES c++ g++ REQUIRED)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_PATH
                          --unset=PKG_CONFIG_SYSROOT_DIR pkg-config --cflags --libs gtk+-3.0
                  OUTPUT_VARIABLE gtk_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(gtk_flags UNIX_COMMAND "${gtk_flags}")
  set(drag_source ${CMAKE_CURRENT_BINARY_DIR}/drag_source)
  add_custom_command(OUTPUT ${drag_source}
                     COMMAND ${PLIMSAR_HOST_CXX} -std=c++20 -O1 -Wall -Wextra -o ${drag_source}
                             ${CMAKE_CURRENT_SOURCE_DIR}/drag_source_main_gtk.cpp ${gtk_flags}
                     DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/drag_source_main_gtk.cpp VERBATIM)
  add_custom_target(drag_source_for_build_machine ALL DEPENDS ${drag_source})
  plimsar_add_e2e_test(outside_wine_e2e DRIVER outside_wine_e2e.py ARTIFACTS artifacts-outside LABELS win e2e
                       TIMEOUT 600 ARGS --drag-source ${drag_source})
endif()
