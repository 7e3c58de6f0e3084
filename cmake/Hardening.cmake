# Compiler hardening as Debian builds its packages: the flags of dpkg-buildflags with every
# hardening feature on (stack protector, _FORTIFY_SOURCE, format checks, full RELRO with -z now).
# Only the hardening flags are taken (optimisation and debug flags stay the build type's); the
# sanitizer and fuzz builds go without them, and _FORTIFY_SOURCE needs an optimised build type.
option(TALVO_HARDENING "Build with the hardening flags of dpkg-buildflags" ON)
if(NOT TALVO_HARDENING OR TALVO_SANITIZE OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    return()
endif()
find_program(TALVO_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TALVO_DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found: built without hardening flags")
    return()
endif()

set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${TALVO_DPKG_BUILDFLAGS} --get ${kind} OUTPUT_VARIABLE value
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(value UNIX_COMMAND "${value}")
    set(flags_${kind} ${value})
endforeach()
unset(ENV{DEB_BUILD_MAINT_OPTIONS})

set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
foreach(flag ${flags_CPPFLAGS} ${flags_CXXFLAGS})
    if(flag MATCHES "^-D_FORTIFY_SOURCE=")
        add_compile_options($<${optimised}:${flag}>)
    elseif(flag MATCHES "^-f(stack-protector|stack-clash-protection|cf-protection)|^-Wformat|^-Werror=format-security")
        add_compile_options(${flag})
    endif()
endforeach()
foreach(flag ${flags_LDFLAGS})
    if(flag MATCHES "^-Wl,-z,(relro|now)$")
        add_link_options(${flag})
    endif()
endforeach()
