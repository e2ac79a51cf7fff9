# Sounds on Qt Multimedia.
add_library(console_sound STATIC ${CMAKE_CURRENT_LIST_DIR}/qt_sound_player.cpp ${CMAKE_CURRENT_LIST_DIR}/qt_sound_player.h)
target_link_libraries(console_sound PUBLIC console_platform_api Qt6::Multimedia Qt6::Widgets)
