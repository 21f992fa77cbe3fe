# Editor windows, modal sessions, screens and the alert dialog on X11, behind
# the portable headers native_window.h, screens.h and alert.h.
include_guard(GLOBAL)
# Links the cairo target the toolkit finds (PkgConfig::TONVANE_CAIRO).
find_package(X11 REQUIRED)

add_library(platform_windows STATIC
  ${CMAKE_CURRENT_LIST_DIR}/alert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_window_util.cpp
)
target_include_directories(platform_windows PUBLIC ${PROJECT_SOURCE_DIR}/platform/include)
target_link_libraries(platform_windows
  PUBLIC platform_x11
  PRIVATE platform X11::X11 X11::Xrandr PkgConfig::TONVANE_CAIRO)
target_compile_features(platform_windows PUBLIC cxx_std_20)
