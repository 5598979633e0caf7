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
