# `make install` (or `cmake --install build --prefix P`): the game, its content with the pictures
# and sounds the build made, a .desktop entry and our icon, where desktops look for them.
# The installed game finds its content at <prefix>/share/pastel-town/content (main.cpp).
include(GNUInstallDirs)

install(TARGETS pastel-town RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PT_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pastel-town/content)
# The rasterised PNGs and synthesised WAVs sit beside their sources, where Resources looks first.
install(DIRECTORY ${PT_GENERATED_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pastel-town/content)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/pastel-town.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(PT_RSVG_CONVERT)
  set(PT_ICON_PNG ${CMAKE_BINARY_DIR}/packaging/pastel-town.png)
  add_custom_command(OUTPUT ${PT_ICON_PNG}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
                     COMMAND ${PT_RSVG_CONVERT} -w 256 -h 256 --format=png --output=${PT_ICON_PNG}
                             ${CMAKE_SOURCE_DIR}/packaging/pastel-town.svg
                     DEPENDS ${CMAKE_SOURCE_DIR}/packaging/pastel-town.svg
                     VERBATIM)
  add_custom_target(pt_icon ALL DEPENDS ${PT_ICON_PNG})
  install(FILES ${PT_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
endif()

# The entry names the installed binary by its full path, so it starts from the applications menu
# even when <prefix>/bin is not on PATH. The prefix is read at install time: --prefix may change it.
install(CODE "
  set(PT_INSTALLED_EXE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pastel-town\")
  configure_file(\"${CMAKE_SOURCE_DIR}/packaging/pastel-town.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/packaging/pastel-town.desktop\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/packaging/pastel-town.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
