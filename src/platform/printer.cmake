# The printer on Qt PrintSupport: the system's default printer, or a PDF file when console.ini names one.
add_library(console_printer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/qt_printer.cpp ${CMAKE_CURRENT_LIST_DIR}/qt_printer.h
  ${CMAKE_CURRENT_LIST_DIR}/print_target.h)
target_link_libraries(console_printer PUBLIC console_platform_api Qt6::PrintSupport Qt6::Gui)
