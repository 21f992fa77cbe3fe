# Preset files and LUT export files of the editor.
find_package(RapidJSON CONFIG REQUIRED)

target_sources(editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/preset_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preset_manager.h
  ${CMAKE_CURRENT_LIST_DIR}/lut_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lut_export.h
)
target_include_directories(editor PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The table comes from the effect's lut_exporter, the state from the framework.
target_link_libraries(editor PUBLIC engine framework)
# RapidJSON is header-only: its headers are all the editor needs of it.
target_include_directories(editor PRIVATE ${RAPIDJSON_INCLUDE_DIRS})
