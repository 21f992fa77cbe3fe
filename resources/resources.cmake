# The editor's artwork, packed into each plug-in bundle's Contents/Resources.
# Include this file and call tonvane_add_bundle_resources(<target> <bundle dir>)
# after the plug-in target is defined.
# Included once per plug-in directory: the lists are directory-scoped, so
# every includer gets its own copy.
set(TONVANE_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TONVANE_RESOURCE_FILES
  button.png
  button_lut.png
  bypass.png
  close.png
  delete.png
  delete_disabled.png
  help.png
  histogram_check.png
  logo_small.png
  lut_export.png
  panel_first.png
  panel_top.png
  preset_menu.png
  preset_menu_clicked.png
  reset.png
  save.png
  slider_handle.png
  step_back.png
  step_forward.png
)

function(tonvane_add_bundle_resources target bundle_dir)
  set(files "")
  foreach(f IN LISTS TONVANE_RESOURCE_FILES)
    list(APPEND files ${TONVANE_RESOURCE_DIR}/${f})
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle_dir}/Contents/Resources
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} ${bundle_dir}/Contents/Resources/
    VERBATIM)
endfunction()
