# PCRE2 for the Windows flavour: Debian's source package of it (Debian ships the
# library only for Linux), built here with the MinGW toolchain as a static
# library of 16-bit code units with the JIT compiler. The program stays one file.
#
# scripts/setup.sh fetches and unpacks the source package into build/_sources
# (scripts/fetch-pcre2-source.sh); a configure that finds it missing runs that
# script itself.
set(PLIMSAR_PCRE2_SOURCE "${PROJECT_SOURCE_DIR}/build/_sources/pcre2"
    CACHE PATH "PCRE2 sources: Debian's source package, unpacked")

if(NOT EXISTS "${PLIMSAR_PCRE2_SOURCE}/CMakeLists.txt")
  get_filename_component(sources_folder "${PLIMSAR_PCRE2_SOURCE}" DIRECTORY)
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-pcre2-source.sh" "${sources_folder}"
                  RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0 OR NOT EXISTS "${PLIMSAR_PCRE2_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "No PCRE2 sources in ${PLIMSAR_PCRE2_SOURCE}: run scripts/setup.sh")
  endif()
endif()

set(PCRE2_BUILD_PCRE2_8 OFF CACHE BOOL "" FORCE)
set(PCRE2_BUILD_PCRE2_16 ON CACHE BOOL "" FORCE)
set(PCRE2_BUILD_PCRE2_32 OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_JIT ON CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_UNICODE ON CACHE BOOL "" FORCE)
set(BUILD_STATIC_LIBS ON CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
set(PCRE2_BUILD_PCRE2GREP OFF CACHE BOOL "" FORCE)
set(PCRE2_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBBZ2 OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBZ OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBEDIT OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBREADLINE OFF CACHE BOOL "" FORCE)
set(PCRE2_SHOW_REPORT OFF CACHE BOOL "" FORCE)
add_subdirectory("${PLIMSAR_PCRE2_SOURCE}" "${CMAKE_BINARY_DIR}/_deps/pcre2" EXCLUDE_FROM_ALL SYSTEM)
# Its code is not ours to warn about.
target_compile_options(pcre2-16-static PRIVATE -w)
