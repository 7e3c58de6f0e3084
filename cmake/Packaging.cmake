# Installation into the usual Linux folders and the Debian package (cpack -G DEB).
#   /usr/bin                    talvosb7, talvosb7-cli
#   /usr/lib/talvosb7           the simulated instrument and its demonstration scenario (--demo)
#   /usr/share/talvosb7/Help    the manual (en, ru)
#   /usr/share/...              desktop entry, icons, the project files' MIME type, AppStream metadata,
#                               man pages, bash completion
#   /lib/udev/rules.d           access to the instrument for the user at the computer
# The package is made from an already built tree: installing does not build anything.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(pkg ${PROJECT_SOURCE_DIR}/packaging)
set(app_id org.talvosb7.TalvoSB7)

install(TARGETS talvosb7 talvosb7-cli RUNTIME DESTINATION bin)
install(TARGETS talvosb7sim LIBRARY DESTINATION lib/talvosb7)
install(FILES ${PROJECT_SOURCE_DIR}/tools/simulator/demo.scenario DESTINATION lib/talvosb7)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/manual/ DESTINATION share/talvosb7/Help)
install(FILES ${pkg}/${app_id}.desktop DESTINATION share/applications)
install(FILES ${pkg}/${app_id}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${pkg}/icons/talvosb7.svg DESTINATION share/icons/hicolor/scalable/apps)
# Project files: their type for the file manager (a double click opens them) and its icon.
install(FILES ${pkg}/${app_id}.mime.xml DESTINATION share/mime/packages RENAME ${app_id}.xml)
install(FILES ${pkg}/icons/application-x-talvosb7-project.svg DESTINATION share/icons/hicolor/scalable/mimetypes)
foreach(size 16 32 48 64 128 256)
    install(FILES ${pkg}/icons/talvosb7-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME talvosb7.png)
endforeach()
install(FILES ${pkg}/talvosb7-cli.bash-completion DESTINATION share/bash-completion/completions
        RENAME talvosb7-cli)
install(FILES ${pkg}/70-talvosb7.rules DESTINATION /lib/udev/rules.d)
install(FILES ${pkg}/copyright DESTINATION share/doc/talvosb7)

# Man pages and the changelog are installed compressed, as Debian wants them.
set(gz_dir ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${gz_dir})
foreach(name talvosb7.1 talvosb7-cli.1 changelog)
    if(name STREQUAL "changelog")
        set(src ${pkg}/changelog)
    else()
        set(src ${pkg}/man/${name})
    endif()
    add_custom_command(OUTPUT ${gz_dir}/${name}.gz
        COMMAND gzip -9n -c ${src} > ${gz_dir}/${name}.gz
        DEPENDS ${src} VERBATIM)
    list(APPEND gz_files ${gz_dir}/${name}.gz)
endforeach()
add_custom_target(talvo_packaging_files ALL DEPENDS ${gz_files})
install(FILES ${gz_dir}/talvosb7.1.gz ${gz_dir}/talvosb7-cli.1.gz DESTINATION share/man/man1)
install(FILES ${gz_dir}/changelog.gz DESTINATION share/doc/talvosb7)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvosb7)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "TalvoSB7 developers <talvosb7@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop companion of the Talvo-SB.7 concrete strength tester")
# The summary above becomes the synopsis line; CPack indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Reads the archive of pull-out tests of the Talvo-SB.7 instrument over USB into
project files, shows each result with its compressive strength and concrete
class, prints and exports reports, edits the instrument's material parameters
and takes pictures of its display. Includes talvosb7-cli for the command line
and a simulated instrument for a demonstration without hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time with dlopen (and Qt's platform and SQL driver plugins), so dpkg-shlibdeps
# cannot see them. The lab archive needs the SQLite driver; PostgreSQL only for a shared archive.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libusb-0.1-4, qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation2, xdg-utils, libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
