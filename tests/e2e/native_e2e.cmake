# The native program end to end under a window manager (native_e2e.py):
# needs $DISPLAY with openbox on it, which scripts/test.sh provides. Included
# from this folder's CMakeLists.txt.
if(NOT PLIMSAR_WIN AND PLIMSAR_TESTS AND TARGET plimsar_test)
  plimsar_add_e2e_test(native_e2e DRIVER native_e2e.py ARTIFACTS artifacts-native LABELS native e2e TIMEOUT 300)
  set_tests_properties(native_e2e PROPERTIES RUN_SERIAL ON)
endif()

# Addresses from outside (outside_e2e.py): the command line, a second start
# handing over on a session bus of the test's own (dbus-run-session), a link
# dragged onto the window from another program (drag_source), --help and
# --version without a display.
if(NOT PLIMSAR_WIN AND PLIMSAR_TESTS AND TARGET plimsar_test)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PLIMSAR_DRAG_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
  add_executable(drag_source drag_source_main_gtk.cpp)
  target_link_libraries(drag_source PRIVATE PkgConfig::PLIMSAR_DRAG_GTK)
  find_program(PLIMSAR_DBUS_RUN_SESSION dbus-run-session REQUIRED)
  add_test(NAME native_outside_e2e
           COMMAND ${PLIMSAR_DBUS_RUN_SESSION} -- ${PLIMSAR_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/outside_e2e.py
                   --program $<TARGET_FILE:plimsar_test> --drag-source $<TARGET_FILE:drag_source>
                   --pages ${PROJECT_SOURCE_DIR}/tests/pages
                   --artifacts ${CMAKE_CURRENT_BINARY_DIR}/artifacts-outside)
  set_tests_properties(native_outside_e2e PROPERTIES LABELS "native;e2e" TIMEOUT 300 RUN_SERIAL ON)
endif()
