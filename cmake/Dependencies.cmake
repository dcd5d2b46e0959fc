# Every dependency comes from Debian 12 packages installed by scripts/setup.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(MUPDF REQUIRED IMPORTED_TARGET mupdf)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
find_package(CURL REQUIRED)
find_package(PNG REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(pugixml REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Svg)

# MuPDF ships only static libraries here; link them with their private dependencies.
add_library(pz_mupdf INTERFACE)
target_include_directories(pz_mupdf SYSTEM INTERFACE ${MUPDF_INCLUDE_DIRS})
target_link_libraries(pz_mupdf INTERFACE
  -L/usr/lib mupdf mupdf-third mujs gumbo openjp2 jbig2dec jpeg
  PkgConfig::HARFBUZZ freetype png16 z brotlidec brotlicommon m Threads::Threads)
