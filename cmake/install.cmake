# What `cmake --install build --prefix <prefix>` puts where a Linux desktop looks for it: the program in bin/, its
# companion in libexec/ampora/ (where the program finds it), and under share/ the desktop entry, the icon in the
# hicolor theme and the AppStream metadata, each named by the application id. Nothing installed reads the build
# tree: the page and the built-in data are inside the program.
include(GNUInstallDirs)
set(AMPORA_APPLICATION_ID "com.tarnell.ampora")
# The day the version in project() was set; raise the two together.
set(AMPORA_RELEASE_DATE "2026-12-17")
set(desktop_sources ${CMAKE_SOURCE_DIR}/desktop)
set(desktop_staging ${CMAKE_BINARY_DIR}/desktop)

install(TARGETS ampora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(companion_install_dir ${CMAKE_INSTALL_LIBEXECDIR}/ampora)
install(TARGETS energy-provider RUNTIME DESTINATION ${companion_install_dir})
# The program looks for an installed companion relative to its own folder, so a prefix can move.
file(RELATIVE_PATH companion_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/ampora)
set_source_files_properties(${CMAKE_SOURCE_DIR}/energy/sources/companion.cpp PROPERTIES COMPILE_DEFINITIONS
  "AMPORA_COMPANION_FROM_PROGRAM=\"${companion_from_program}\"")

# The desktop entry names the installed program by its full path, which only the install knows (a prefix given to
# `cmake --install` wins over the configured one).
install(CODE "set(ampora_desktop_template \"${desktop_sources}/${AMPORA_APPLICATION_ID}.desktop.in\")
  set(ampora_desktop_entry \"${desktop_staging}/${AMPORA_APPLICATION_ID}.desktop\")
  set(ampora_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(ampora_applications_dir \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_desktop_entry.cmake)

configure_file(${desktop_sources}/${AMPORA_APPLICATION_ID}.metainfo.xml.in
  ${desktop_staging}/${AMPORA_APPLICATION_ID}.metainfo.xml @ONLY)
install(FILES ${desktop_staging}/${AMPORA_APPLICATION_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the drawing itself for any size, and the usual bitmap sizes rendered from it by GdkPixbuf's SVG loader.
set(icon_drawing ${desktop_sources}/${AMPORA_APPLICATION_ID}.svg)
install(FILES ${icon_drawing} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(GDK_PIXBUF_THUMBNAILER gdk-pixbuf-thumbnailer REQUIRED)
set(icon_bitmaps)
foreach(size 16 22 24 32 48 64 128 256 512)
  set(bitmap ${desktop_staging}/icons/${size}x${size}/${AMPORA_APPLICATION_ID}.png)
  add_custom_command(
    OUTPUT ${bitmap}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${desktop_staging}/icons/${size}x${size}
    COMMAND ${GDK_PIXBUF_THUMBNAILER} -s ${size} ${icon_drawing} ${bitmap}
    DEPENDS ${icon_drawing}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND icon_bitmaps ${bitmap})
  install(FILES ${bitmap} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(ampora_icons DEPENDS ${icon_bitmaps})
# Whatever builds the program builds what installing it needs.
add_dependencies(ampora ampora_icons)
