# The program against hostile servers (hostile_e2e.py); included from this
# folder's CMakeLists.txt.
if(PLIMSAR_WIN AND PLIMSAR_TESTS AND TARGET plimsar_test AND TARGET window_probe)
  plimsar_add_e2e_test(hostile_e2e DRIVER hostile_e2e.py ARTIFACTS artifacts-hostile LABELS win e2e TIMEOUT 600)
endif()
