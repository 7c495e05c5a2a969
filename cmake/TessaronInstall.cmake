# Installation: the program, its desktop entry, icons in the hicolor theme
# sizes and its AppStream metadata in their standard places; the sample world
# with its palette and multi list in share/tessaron, where the program looks
# from bin/. `cpack -G DEB` packages the same tree.
include(GNUInstallDirs)

set(TESSARON_APP_ID org.tessaron.MapEditor)
set(TESSARON_ICON_SIZES 16 22 24 32 48 64 128 256)
set(TESSARON_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tessaron)

install(TARGETS tessaron RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${TESSARON_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
string(TIMESTAMP TESSARON_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${TESSARON_APP_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/packaging/${TESSARON_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${TESSARON_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(icon_dir ${PROJECT_BINARY_DIR}/packaging/icons)
set(icon_files)
foreach(size ${TESSARON_ICON_SIZES})
    list(APPEND icon_files ${icon_dir}/${size}x${size}.png)
    install(FILES ${icon_dir}/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${TESSARON_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
    COMMAND iconsizes ${PROJECT_SOURCE_DIR}/resources/images/qx.png ${icon_dir} ${TESSARON_ICON_SIZES}
    DEPENDS iconsizes ${PROJECT_SOURCE_DIR}/resources/images/qx.png
    COMMENT "Scaling the program icon")
add_custom_target(tessaron_icons ALL DEPENDS ${icon_files})

# The sample world is generated straight into the installed tree (a few
# seconds), so builds that never install do not carry its files. A world
# already installed there is kept as sampleworld.previous.
install(CODE "
    set(data_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TESSARON_DATA_DIR}\")
    execute_process(COMMAND \"$<TARGET_FILE:worldgen>\" --replace --program-dir \"\${data_dir}\" \"\${data_dir}/sampleworld\"
                    RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR \"The sample world could not be generated into \${data_dir}\")
    endif()
")

set(CPACK_PACKAGE_NAME tessaron)
set(CPACK_PACKAGE_VENDOR "Tessaron")
set(CPACK_PACKAGE_CONTACT "Tessaron developers <tessaron@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Map editor for Ultima Online worlds")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The Qt, OpenGL and zlib libraries the program links, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
