# talvo_core_library(NAME <name> SOURCES ... DEPS ...)
#   A static library of the core (QtCore only, never widgets).
function(talvo_core_library)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
    add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} PUBLIC Qt6::Core ${ARG_DEPS})
endfunction()

# talvo_add_test(NAME <name> [LABEL unit|window|e2e] [GUI] SOURCES ... LIBS ...)
#   A GoogleTest executable run by ctest headless (offscreen platform) with a fixed locale.
#   GUI tests get a QApplication, the others a QCoreApplication.
function(talvo_add_test)
    cmake_parse_arguments(ARG "GUI" "NAME;LABEL" "SOURCES;LIBS;ENV" ${ARGN})
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    if(ARG_GUI)
        target_link_libraries(${ARG_NAME} PRIVATE talvo_test_main_gui)
    else()
        target_link_libraries(${ARG_NAME} PRIVATE talvo_test_main_core)
    endif()
    target_link_libraries(${ARG_NAME} PRIVATE talvo_testsupport ${ARG_LIBS})
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    # Each test executable has a temporary folder of its own, so that workspaces of tests that
    # run at the same time (and of anything else on the machine) never meet.
    set(test_tmp ${CMAKE_BINARY_DIR}/tmp/${ARG_NAME})
    file(MAKE_DIRECTORY ${test_tmp})
    set_tests_properties(${ARG_NAME} PROPERTIES
        LABELS ${ARG_LABEL}
        TIMEOUT 300
        ENVIRONMENT "TMPDIR=${test_tmp};XDG_RUNTIME_DIR=;QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;TALVO_SOURCE_DIR=${PROJECT_SOURCE_DIR};TALVO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;${ARG_ENV}")
endfunction()
