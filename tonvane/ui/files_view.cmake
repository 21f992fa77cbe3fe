# The editor view and its parameter sliders.
target_sources(editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CQVRoundedGreySlider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CQVRoundedGreySlider.h
  ${CMAKE_CURRENT_LIST_DIR}/tonvane_ui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tonvane_ui.h
)
# The effect creates its editor through a factory that the editor registers:
# the engine stays below the editor. Every binary linking the editor compiles
# the registration itself, so the linker cannot leave it out.
target_sources(editor INTERFACE ${CMAKE_CURRENT_LIST_DIR}/tonvane_ui_registration.cpp)
target_link_libraries(editor PUBLIC engine framework_ui)
