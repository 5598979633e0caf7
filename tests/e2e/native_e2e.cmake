# The native program end to end under a window manager (native_e2e.py):
# needs $DISPLAY with openbox on it, which scripts/test.sh provides. Included
# from this folder's CMakeLists.txt.
if(NOT PLIMSAR_WIN AND PLIMSAR_TESTS AND TARGET plimsar_test)
  find_program(PLIMSAR_PYTHON3 python3 REQUIRED)
  add_test(NAME native_e2e
           COMMAND ${PLIMSAR_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/native_e2e.py
                   --program $<TARGET_FILE:plimsar_test>
                   --pages ${PROJECT_SOURCE_DIR}/tests/pages
                   --artifacts ${CMAKE_CURRENT_BINARY_DIR}/artifacts-native)
  set_tests_properties(native_e2e PROPERTIES LABELS "native;e2e" TIMEOUT 300 RUN_SERIAL ON)
endif()
