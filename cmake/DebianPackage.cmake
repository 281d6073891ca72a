# `cpack -G DEB` in the build directory: quelvarn_VERSION_amd64.deb, the
# install tree under /usr (the demo and its images, the bin/ link, the trace
# tool, the menu entry, the icons, the licence), its library dependencies
# found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME quelvarn)
set(CPACK_PACKAGE_VENDOR "The Quelvarn authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time demonstration of segment-triangle collision")
set(CPACK_PACKAGE_DESCRIPTION
    "A textured room of 20 triangles drawn with OpenGL 1.1: a ball flies\n\
through it and bounces off the triangles that its three segments touch,\n\
and you walk through it with the keyboard. quelvarn-trace replays the\n\
simulation headless.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The install rules write the menu entry and the bin/ link below DESTDIR,
# naming the final prefix inside them; with DESTDIR, CPack installs to
# CPACK_INSTALL_PREFIX.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quelvarn authors")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens libGL.so.1 (GLX) at run time, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1)
# Mesa's drivers draw where no vendor's GL is installed; the X core fonts
# let SDL's error boxes show their text.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xfonts-base")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
