# Shared build settings for every target of our own.

add_library(miralto_warnings INTERFACE)
if(MSVC)
    target_compile_options(miralto_warnings INTERFACE /W4)
else()
    target_compile_options(miralto_warnings INTERFACE -Wall -Wextra)
    if(MIRALTO_WERROR)
        target_compile_options(miralto_warnings INTERFACE -Werror)
    endif()
endif()

# miralto_library(<name> SOURCES ... LIBS ...)
# One static library per subsystem; its folder's src/ is the public include path.
function(miralto_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE miralto_warnings)
endfunction()

# miralto_test(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [ENVIRONMENT ...])
# A Qt Test executable run by ctest on the offscreen platform.
function(miralto_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS} miralto_warnings)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
endfunction()
