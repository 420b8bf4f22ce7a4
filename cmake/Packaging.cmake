# Installation and packages.
#
# Installing lays out the working folder that Miralto expects, in which it
# finds every file by a bare name: the program, config.xml, translations/de.qm
# and the icon.
# - Windows: the whole folder is the installation, with Qt's libraries beside
#   the program (windeployqt, with Qt's German texts); WinDump.exe and its driver are installed by the
#   technician (README). cpack makes a ZIP, and an NSIS installer where
#   makensis is found.
# - Linux: the program and its stand-ins go into a private folder,
#   lib/miralto, never onto the PATH; bin/miralto starts the program in a
#   working folder of the user's own (packaging/linux/miralto), and
#   bin/miralto-cli, a link to the same launcher, the command line there. cpack makes a
#   DEB whose postinst gives the two stand-ins that need one their single
#   capability, so that no one needs root to use Miralto.

set(MIRALTO_QM_FILE "${MIRALTO_RUN_DIR}/translations/de.qm")

if(WIN32)
    install(TARGETS miralto miralto-cli RUNTIME DESTINATION .)
    install(FILES src/config.xml src/resources/Icons/Icon.ico DESTINATION .)
    if(Qt5LinguistTools_FOUND)
        install(FILES "${MIRALTO_QM_FILE}" DESTINATION translations)
    endif()

    # windeployqt lies beside qmake in every Qt for Windows.
    get_target_property(qmake_location Qt5::qmake IMPORTED_LOCATION)
    get_filename_component(qt_bin_dir "${qmake_location}" DIRECTORY)
    find_program(MIRALTO_WINDEPLOYQT windeployqt HINTS "${qt_bin_dir}" NO_DEFAULT_PATH)
    # miralto-cli runs Qt without a window, on the offscreen platform.
    install(FILES $<TARGET_FILE:Qt5::QOffscreenIntegrationPlugin> DESTINATION platforms)
    if(MIRALTO_WINDEPLOYQT)
        # MinGW's run-time libraries come with windeployqt; MSVC's from CMake's own list.
        if(MSVC)
            set(deploy_options --no-compiler-runtime)
            set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
            include(InstallRequiredSystemLibraries)
        endif()
        install(CODE "
            execute_process(COMMAND \"${MIRALTO_WINDEPLOYQT}\" --translations de ${deploy_options}
                                    \"\${CMAKE_INSTALL_PREFIX}/miralto.exe\"
                            RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR \"windeployqt failed: \${status}\")
            endif()")
    else()
        message(WARNING "windeployqt not found beside ${qmake_location}: the installation lacks Qt's libraries")
    endif()

    set(CPACK_GENERATOR ZIP)
    find_program(MIRALTO_MAKENSIS makensis)
    if(MIRALTO_MAKENSIS)
        list(APPEND CPACK_GENERATOR NSIS)
    endif()
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Miralto)
    set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/src/resources/Icons/Icon.ico")
    set(CPACK_NSIS_INSTALLED_ICON_NAME miralto.exe)
    # The shortcut starts Miralto in its own folder, its working folder.
    set(CPACK_NSIS_CREATE_ICONS_EXTRA
        "SetOutPath '$INSTDIR'\nCreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Miralto.lnk' '$INSTDIR\\\\miralto.exe'")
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
