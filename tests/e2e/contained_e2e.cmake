# What hostile pages, a stopped settings writer and end signals can do to the
# native program (contained_e2e.py): needs $DISPLAY with openbox on it, which
# scripts/test.sh provides. Included from this folder's CMakeLists.txt.
if(NOT PLIMSAR_WIN AND PLIMSAR_TESTS AND TARGET plimsar_test)
  plimsar_add_e2e_test(contained_e2e DRIVER contained_e2e.py ARTIFACTS artifacts-contained
                       LABELS native e2e TIMEOUT 300)
  set_tests_properties(contained_e2e PROPERTIES RUN_SERIAL ON)
endif()
