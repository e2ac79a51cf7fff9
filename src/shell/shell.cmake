# The shell's core (supervision tick, call records; Qt Core only) and its widgets (main window, status bar, exit dialog).
add_library(console_shell_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/call_recorder.cpp ${CMAKE_CURRENT_LIST_DIR}/call_recorder.h
  ${CMAKE_CURRENT_LIST_DIR}/supervision.cpp ${CMAKE_CURRENT_LIST_DIR}/supervision.h
  ${CMAKE_CURRENT_LIST_DIR}/console_effects.cpp ${CMAKE_CURRENT_LIST_DIR}/console_effects.h
  ${CMAKE_CURRENT_LIST_DIR}/cursor_blink_rest.cpp ${CMAKE_CURRENT_LIST_DIR}/cursor_blink_rest.h)
target_include_directories(console_shell_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(console_shell_core PUBLIC console_link console_store console_platform_api Qt6::Core)

add_library(console_shell STATIC
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp ${CMAKE_CURRENT_LIST_DIR}/main_window.h
  ${CMAKE_CURRENT_LIST_DIR}/status_strip.cpp ${CMAKE_CURRENT_LIST_DIR}/status_strip.h
  ${CMAKE_CURRENT_LIST_DIR}/paged_label.cpp ${CMAKE_CURRENT_LIST_DIR}/paged_label.h
  ${CMAKE_CURRENT_LIST_DIR}/exit_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/exit_dialog.h)
target_link_libraries(console_shell PUBLIC console_shell_core console_ui_kit Qt6::Widgets)
