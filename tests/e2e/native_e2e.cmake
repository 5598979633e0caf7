# The native program end to end under a window manager (native_e2e.py):
# needs $DISPLAY with openbox on it, which scripts/test.sh provides. Included
# from this folder's CMakeLists.txt.
if(NOT PLIMSAR_WIN AND PLIMSAR_TESTS AND TARGET plimsar_test)
  plimsar_add_e2e_test(native_e2e DRIVER native_e2e.py ARTIFACTS artifacts-native LABELS native e2e TIMEOUT 300)
  set_tests_properties(native_e2e PROPERTIES RUN_SERIAL ON)
endif()
