# Shared build settings and helpers for every folder of the tree.

# Narrow string literals are the program's own texts: code page 936 bytes, the
# same on every Windows locale (GB18030 agrees with code page 936 on every
# character the program writes, and also encodes the odd library literal that
# code page 936 lacks). The sources themselves are UTF-8.
add_compile_options(
  -Wall -Wextra
  -finput-charset=UTF-8
  $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=GB18030>)

if(WIN32)
  set(PLIMSAR_WIN ON)
  # Wide Windows APIs only; texts are converted with code page 936 explicitly.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
else()
  set(PLIMSAR_WIN OFF)
endif()

if(PLIMSAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Picks the platform file of a pair: foo_win.cpp on Windows, foo_posix.cpp elsewhere.
function(plimsar_platform_sources out)
  set(result)
  foreach(base IN LISTS ARGN)
    if(PLIMSAR_WIN)
      list(APPEND result ${base}_win.cpp)
    else()
      list(APPEND result ${base}_posix.cpp)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

if(PLIMSAR_TESTS)
  enable_testing()
  if(CMAKE_CROSSCOMPILING)
    # GoogleTest from the sources that Debian's googletest package ships.
    set(PLIMSAR_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${PLIMSAR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    foreach(t gtest gtest_main gmock gmock_main)
      if(TARGET ${t})
        target_compile_options(${t} PRIVATE -w)
      endif()
    endforeach()
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
      add_library(GTest::gmock ALIAS gmock)
    endif()
  else()
    find_package(GTest REQUIRED)
  endif()
endif()

# plimsar_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [ENV <K=V...>])
# One test binary, run by ctest as one test (through Wine when cross-built).
function(plimsar_add_test name)
  if(NOT PLIMSAR_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set(labels ${T_LABELS})
  if(PLIMSAR_WIN)
    list(APPEND labels win)
  else()
    list(APPEND labels native)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 600)
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

if(PLIMSAR_BENCHMARKS AND NOT CMAKE_CROSSCOMPILING)
  find_package(benchmark REQUIRED)
endif()

# plimsar_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(plimsar_add_benchmark name)
  if(NOT PLIMSAR_BENCHMARKS OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# plimsar_add_library(<name> [DEPS <targets...>])
# A static library of the folder's portable sources plus the platform files of
# this flavour (foo_win.cpp on Windows, foo_posix.cpp elsewhere). Tests
# (*_test.cpp), benchmarks (*_benchmark.cpp) and entry points (*_main*.cpp) are
# not part of it.
function(plimsar_add_library name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(PLIMSAR_WIN)
    set(other posix)
  else()
    set(other win)
  endif()
  list(FILTER sources EXCLUDE REGEX "(_test|_benchmark|_${other})\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "_main(_win|_posix)?\\.cpp$")
  # GTK code (foo_gtk.cpp) is a library of its own, so that what does not need
  # GTK does not link it.
  list(FILTER sources EXCLUDE REGEX "_gtk\\.cpp$")
  if(NOT sources)
    # A folder whose code has not landed yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(L_DEPS)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  endif()
endfunction()

# The version text as a generated header (plimsar_version.h), for the code and
# for the Windows resource script alike; notices/ makes it visible to the code.
configure_file(${PROJECT_SOURCE_DIR}/cmake/plimsar_version.h.in
               ${PROJECT_BINARY_DIR}/generated/plimsar_version.h @ONLY)
