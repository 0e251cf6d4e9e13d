# The Latin face of the screens and the sheets, compiled into the widgets layer beside the
# local-script fonts (see assets/fonts/README.md).
qt_add_resources(kavoru_widgets kavoru_latin_fonts
  PREFIX "/"
  BASE ${PROJECT_SOURCE_DIR}/assets
  FILES
    ${PROJECT_SOURCE_DIR}/assets/fonts/DejaVuSans.ttf
    ${PROJECT_SOURCE_DIR}/assets/fonts/DejaVuSans-Bold.ttf
    ${PROJECT_SOURCE_DIR}/assets/fonts/DejaVuSans-Oblique.ttf
    ${PROJECT_SOURCE_DIR}/assets/fonts/DejaVuSans-BoldOblique.ttf)
