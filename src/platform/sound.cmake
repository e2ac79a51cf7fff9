# Sounds on Qt Multimedia, as the module the program loads once its window is up.
add_console_module(dispatch-console-sound
  ${CMAKE_CURRENT_LIST_DIR}/qt_sound_module.cpp ${CMAKE_CURRENT_LIST_DIR}/sound_module.h
  ${CMAKE_CURRENT_LIST_DIR}/qt_sound_player.cpp ${CMAKE_CURRENT_LIST_DIR}/qt_sound_player.h)
target_link_libraries(dispatch-console-sound PRIVATE console_platform_api Qt6::Multimedia Qt6::Widgets)
