# Shared build settings for every target of our own.

# A target "autogen" that only runs moc and uic: the Windows compile check and
# clang-tidy need the generated headers, not a full build.
set(CMAKE_GLOBAL_AUTOGEN_TARGET ON)

add_library(miralto_warnings INTERFACE)
if(MSVC)
    target_compile_options(miralto_warnings INTERFACE /W4)
    # The programs bring their own manifest in their resource scripts.
    add_link_options(/MANIFEST:NO)
else()
    target_compile_options(miralto_warnings INTERFACE -Wall -Wextra)
    if(MIRALTO_WERROR)
        target_compile_options(miralto_warnings INTERFACE -Werror)
    endif()
endif()

# Every target created from here on gets the warning flags, including those
# that do not come through the functions below (stand-ins, simulator).
link_libraries(miralto_warnings)

# MIRALTO_SANITIZE builds every target below (libraries, program, stand-ins,
# simulator, tests) with sanitizers, so that the programs the tests start as
# child processes are checked as well. Runtime options and suppressions:
# scripts/gates/asan.sh and scripts/gates/tsan.sh.
set(MIRALTO_SANITIZE "" CACHE STRING "Sanitizers for every target: empty, address,undefined or thread")
set_property(CACHE MIRALTO_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")
# MIRALTO_FUZZ: the fuzz harnesses (tests/fuzz) become libFuzzer programs.
# Everything they link is built with libFuzzer's coverage and with
# AddressSanitizer and UndefinedBehaviorSanitizer, so that a finding anywhere
# below a harness is reported.
if(MIRALTO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "MIRALTO_FUZZ needs clang (libFuzzer): -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()
    if(NOT MIRALTO_SANITIZE STREQUAL "address,undefined")
        message(FATAL_ERROR "MIRALTO_FUZZ needs -DMIRALTO_SANITIZE=address,undefined")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(MIRALTO_SANITIZE STREQUAL "address,undefined")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(MIRALTO_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    # Qt is not built with ThreadSanitizer, so its QMutex, QWaitCondition and
    # QSemaphore are invisible to it: these annotations make our own use of
    # them visible (see the source file).
    add_library(miralto_tsan_qt OBJECT ${CMAKE_CURRENT_LIST_DIR}/../tools/sanitizers/qt_tsan_annotations.cpp)
    # Qt's headers only, without the reference to Qt's version tag: linking
    # Qt5::Core would add it to every program, plain C ones included.
    set_target_properties(miralto_tsan_qt PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_compile_definitions(miralto_tsan_qt PRIVATE QT_NO_VERSION_TAGGING)
    foreach(usage INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
        set_property(TARGET miralto_tsan_qt APPEND PROPERTY ${usage} $<TARGET_PROPERTY:Qt5::Core,INTERFACE_${usage}>)
    endforeach()
    link_libraries(miralto_tsan_qt)
elseif(MIRALTO_SANITIZE)
    message(FATAL_ERROR "MIRALTO_SANITIZE must be empty, address,undefined or thread, not '${MIRALTO_SANITIZE}'")
endif()

# miralto_library(<name> SOURCES ... LIBS ...)
# One static library per subsystem; its folder's src/ is the public include path.
function(miralto_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# Every test runs through this launcher: as a normal user it gives the test an
# unprivileged user and network namespace of its own (see the script).
set(MIRALTO_TEST_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/../tests/support/run-isolated")

# miralto_test(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [ENVIRONMENT ...])
# A Qt Test executable run by ctest on the offscreen platform. Tests that run
# code on more than one thread carry the label "threads": the ThreadSanitizer
# gate runs those.
function(miralto_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${MIRALTO_TEST_LAUNCHER} $<TARGET_FILE:${name}>)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
endfunction()
