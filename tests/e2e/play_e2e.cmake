# Mini play and the notices end to end (play_e2e.py), beside the shell's
# scenarios; included from this folder's CMakeLists.txt.
if(PLIMSAR_WIN AND PLIMSAR_TESTS AND TARGET plimsar_test AND TARGET window_probe)
  add_test(NAME play_e2e
           COMMAND ${PLIMSAR_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/play_e2e.py
                   --program $<TARGET_FILE:plimsar_test>
                   --probe $<TARGET_FILE:window_probe>
                   --wine-run ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh
                   --pages ${PROJECT_SOURCE_DIR}/tests/pages
                   --artifacts ${CMAKE_CURRENT_BINARY_DIR}/artifacts-play
                   --engine VBScript.RegExp)
  set_tests_properties(play_e2e PROPERTIES LABELS "win;e2e" TIMEOUT 600)
  # The same plays on a Windows whose VBScript is gone: PCRE2 takes the
  # component's place.
  add_test(NAME play_without_vbscript_e2e
           COMMAND ${PLIMSAR_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/play_e2e.py
                   --program $<TARGET_FILE:plimsar_test>
                   --probe $<TARGET_FILE:window_probe>
                   --wine-run ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh
                   --pages ${PROJECT_SOURCE_DIR}/tests/pages
                   --artifacts ${CMAKE_CURRENT_BINARY_DIR}/artifacts-play-without-vbscript
                   --engine PCRE2 --without-vbscript)
  set_tests_properties(play_without_vbscript_e2e PROPERTIES LABELS "win;e2e" TIMEOUT 600)
endif()
