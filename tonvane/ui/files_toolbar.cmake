# The editor's toolbar with its preset menu and LUT export.
target_sources(editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CQVPluginToolbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CQVPluginToolbar.h
  ${CMAKE_CURRENT_LIST_DIR}/toolbar_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toolbar_rules.h
)
# The LUT export asks the effect for its table.
target_link_libraries(editor PUBLIC engine)
