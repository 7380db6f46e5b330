# The fuzz targets need clang and libraries instrumented for them, so every other build
# makes them in a small clang build of its own (build folder/fuzz, only the readers'
# libraries), and CTest runs each for a few seconds over its seed corpus. A crash keeps its
# input in build folder/fuzz/crashes.
include(ExternalProject)
include(${CMAKE_CURRENT_LIST_DIR}/FuzzTargets.cmake)

find_program(CADRILLO_CLANGXX NAMES clang++ clang++-14)
if(NOT CADRILLO_CLANGXX)
  message(WARNING "clang++ is missing (scripts/bootstrap installs it): the fuzz targets are not built")
  return()
endif()

set(fuzz_build ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(cadrillo_fuzz
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${fuzz_build}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS
    -DCMAKE_CXX_COMPILER=${CADRILLO_CLANGXX}
    -DCMAKE_BUILD_TYPE=Debug
    -DCMAKE_CXX_FLAGS_DEBUG=-O1\ -g1
    -DCADRILLO_FUZZ=ON
    -DCADRILLO_BUILD_APP=OFF
    -DCADRILLO_BUILD_TESTS=OFF
    -DCADRILLO_BUILD_BENCH=OFF
    -DCADRILLO_UNITY=${CADRILLO_UNITY}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${fuzz_build} --target cadrillo_fuzz_all
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

foreach(target ${CADRILLO_FUZZ_TARGETS})
  # New inputs go to a fresh folder, never into the seeds.
  add_test(NAME Fuzz.${target}
    COMMAND sh -c "rm -rf \"$0\" && mkdir -p \"$0\" \"$2\" && exec \"$1\" -max_total_time=3 -timeout=10 -artifact_prefix=\"$2/${target}-\" \"$0\" \"$3\""
      ${fuzz_build}/runs/${target} ${fuzz_build}/fuzz/cadrillo_fuzz_${target}
      ${fuzz_build}/crashes ${PROJECT_SOURCE_DIR}/testdata/fuzz/${target})
endforeach()
