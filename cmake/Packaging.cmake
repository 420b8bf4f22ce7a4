# Installation and packages.
#
# Installing lays out the working folder that Miralto expects, in which it
# finds every file by a bare name: the program, config.xml, translations/de.qm
# and the icon.
# - Windows: the whole folder is the installation, with Qt's libraries,
#   plugins and German texts and the compiler's run-time libraries beside the
#   program; WinDump.exe and its driver are installed by the technician
#   (README). cpack makes a ZIP, whose unpacked folder is also the working
#   folder, and an NSIS installer where makensis is found, whose installation
#   works in the user's own folder.
# - Linux: the program and its stand-ins go into a private folder,
#   lib/miralto, never onto the PATH; bin/miralto starts the program in a
#   working folder of the user's own (packaging/linux/miralto), and
#   bin/miralto-cli, a link to the same launcher, the command line there; its
#   manual in share/man/man1, the README, the user guide and the copyright
#   file in share/doc/miralto. cpack makes a
#   DEB whose postinst gives the two stand-ins that need one their single
#   capability, so that no one needs root to use Miralto.

set(MIRALTO_QM_FILE "${MIRALTO_RUN_DIR}/translations/de.qm")

if(WIN32)
    install(TARGETS miralto miralto-cli RUNTIME DESTINATION .)
    install(FILES src/config.xml src/resources/Icons/Icon.ico DESTINATION .)
    if(Qt5LinguistTools_FOUND)
        install(FILES "${MIRALTO_QM_FILE}" DESTINATION translations)
    endif()

    # Qt's libraries and plugins, taken from Qt's own imported targets (a Qt
    # built on Linux for Windows has no windeployqt): the windows platform for
    # the window, the native style, the icon format. miralto-cli needs no plugin.
    foreach(module Core Gui Widgets Network Concurrent)
        install(FILES $<TARGET_FILE:Qt5::${module}> DESTINATION .)
    endforeach()
    install(FILES $<TARGET_FILE:Qt5::QWindowsIntegrationPlugin> DESTINATION platforms)
    install(FILES $<TARGET_FILE:Qt5::QWindowsVistaStylePlugin> DESTINATION styles)
    install(FILES $<TARGET_FILE:Qt5::QICOPlugin> DESTINATION imageformats)
    # Qt's own German texts (message box buttons, the option parser's words):
    # Qt's translations where this Qt has them, else the build machine's.
    find_file(MIRALTO_QT_QM_DE qtbase_de.qm
              HINTS "${Qt5_DIR}/../../../translations" /usr/share/qt5/translations NO_DEFAULT_PATH)
    if(MIRALTO_QT_QM_DE)
        get_filename_component(qt_qm_dir "${MIRALTO_QT_QM_DE}" DIRECTORY)
        install(FILES "${qt_qm_dir}/qt_de.qm" "${MIRALTO_QT_QM_DE}" DESTINATION translations)
    else()
        message(WARNING "qtbase_de.qm not found: Qt's own texts stay English in the package")
    endif()

    # The compiler's run-time libraries: MinGW's as its compiler finds them,
    # MSVC's from CMake's own list.
    if(MSVC)
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
        include(InstallRequiredSystemLibraries)
    else()
        foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
            execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${runtime}
                            OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(IS_ABSOLUTE "${runtime_path}" AND EXISTS "${runtime_path}")
                install(FILES "${runtime_path}" DESTINATION .)
            else()
                message(WARNING "${runtime} not found by ${CMAKE_CXX_COMPILER}: the package lacks it")
            endif()
        endforeach()
    endif()

    set(CPACK_GENERATOR ZIP)
    find_program(MIRALTO_MAKENSIS makensis)
    if(MIRALTO_MAKENSIS)
        list(APPEND CPACK_GENERATOR NSIS)
    endif()
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Miralto)
    set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/src/resources/Icons/Icon.ico")
    set(CPACK_NSIS_INSTALLED_ICON_NAME miralto.exe)
    # Installed for all users under Program Files, which is not the user's to
    # write: the marker makes Miralto work in the user's own folder
    # (%LOCALAPPDATA%\Miralto, src/controller/workingfolder.h).
    set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
        "FileOpen $0 '$INSTDIR\\\\per-user-working-folder' w\nFileWrite $0 'Miralto works in %LOCALAPPDATA%\\\\Miralto.'\nFileClose $0")
    set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "Delete '$INSTDIR\\\\per-user-working-folder'")
    set(CPACK_NSIS_CREATE_ICONS_EXTRA
        "CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Miralto.lnk' '$INSTDIR\\\\miralto.exe'")
    set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\\\$START_MENU\\\\Miralto.lnk'")
else()
    set(private_dir lib/miralto)
    install(TARGETS miralto miralto-cli cmd_standin netsh_standin windump_standin RUNTIME DESTINATION ${private_dir})
    install(FILES src/config.xml DESTINATION ${private_dir})
    if(Qt5LinguistTools_FOUND)
        install(FILES "${MIRALTO_QM_FILE}" DESTINATION ${private_dir}/translations)
    endif()
    install(PROGRAMS packaging/linux/miralto DESTINATION bin)
    # The command line through the same launcher, by a link named after it.
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/packaging")
    file(CREATE_LINK miralto "${CMAKE_BINARY_DIR}/packaging/miralto-cli" SYMBOLIC)
    install(FILES "${CMAKE_BINARY_DIR}/packaging/miralto-cli" DESTINATION bin)
    install(FILES packaging/linux/miralto.desktop DESTINATION share/applications)
    install(FILES src/resources/sources/icon.svg DESTINATION share/icons/hicolor/scalable/apps RENAME miralto.svg)
    # The command line's manual, compressed as Debian wants its manuals (-n: no
    # name or time stamp, so that the same page gives the same package), and
    # the documents of /usr/share/doc/miralto.
    set(man_page "${CMAKE_BINARY_DIR}/packaging/miralto-cli.1.gz")
    add_custom_command(OUTPUT "${man_page}"
                       COMMAND gzip -9n -c "${PROJECT_SOURCE_DIR}/docs/miralto-cli.1" > "${man_page}"
                       DEPENDS docs/miralto-cli.1 VERBATIM)
    add_custom_target(miralto_manpage ALL DEPENDS "${man_page}")
    install(FILES "${man_page}" DESTINATION share/man/man1)
    install(FILES README.md src/resources/Help/guide.html src/resources/Help/guide_de.html packaging/linux/copyright
            DESTINATION share/doc/miralto)

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION net)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # setcap for the postinst; ip for the netsh stand-in; Qt's own German texts.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, iproute2, qttranslations5-l10n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/linux/postinst")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_PACKAGE_NAME miralto)
set(CPACK_PACKAGE_VENDOR Miralto)
set(CPACK_PACKAGE_CONTACT "Miralto maintainers <miralto@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Finds a network sensor device on the Ethernet segment and sets its IP address")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
include(CPack)
