# The program against hostile servers (hostile_e2e.py); included from this
# folder's CMakeLists.txt.
if(PLIMSAR_WIN AND PLIMSAR_TESTS AND TARGET plimsar_test AND TARGET window_probe)
  add_test(NAME hostile_e2e
           COMMAND ${PLIMSAR_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/hostile_e2e.py
                   --program $<TARGET_FILE:plimsar_test>
                   --probe $<TARGET_FILE:window_probe>
                   --wine-run ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh
                   --pages ${PROJECT_SOURCE_DIR}/tests/pages
                   --artifacts ${CMAKE_CURRENT_BINARY_DIR}/artifacts-hostile)
  set_tests_properties(hostile_e2e PROPERTIES LABELS "win;e2e" TIMEOUT 600)
endif()
