# The editor's widgets: histogram display, preview image and the zoomable
# scroll view around it, with their geometry kept in plain functions.
target_sources(editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CQVHistogram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CQVHistogram.h
  ${CMAKE_CURRENT_LIST_DIR}/CQVImagePreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CQVImagePreview.h
  ${CMAKE_CURRENT_LIST_DIR}/CQVScrollView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CQVScrollView.h
  ${CMAKE_CURRENT_LIST_DIR}/CQVScrollViewContentView.h
  ${CMAKE_CURRENT_LIST_DIR}/histogram_plot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/histogram_plot.h
  ${CMAKE_CURRENT_LIST_DIR}/preview_pixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_pixels.h
  ${CMAKE_CURRENT_LIST_DIR}/zoom_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zoom_geometry.h
)
target_include_directories(editor PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(editor PUBLIC toolkit framework platform)
