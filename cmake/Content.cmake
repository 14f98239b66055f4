# Pictures are drawn as SVG under content/ and rasterised here, at build time, into
# ${CMAKE_BINARY_DIR}/content-gen/<same path>.png, which Resources::LoadSprite finds for
# "<same path>". Without rsvg-convert the SVGs are rasterised when first drawn instead.
set(PT_GENERATED_CONTENT_DIR ${CMAKE_BINARY_DIR}/content-gen)
find_program(PT_RSVG_CONVERT rsvg-convert)
file(GLOB_RECURSE PT_CONTENT_SVGS CONFIGURE_DEPENDS ${PT_CONTENT_DIR}/*.svg)

set(PT_CONTENT_PNGS)
if(PT_RSVG_CONVERT)
  foreach(svg ${PT_CONTENT_SVGS})
    file(RELATIVE_PATH rel ${PT_CONTENT_DIR} ${svg})
    string(REGEX REPLACE "\\.svg$" ".png" rel_png ${rel})
    set(png ${PT_GENERATED_CONTENT_DIR}/${rel_png})
    get_filename_component(png_dir ${png} DIRECTORY)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
      COMMAND ${PT_RSVG_CONVERT} --format=png --output=${png} ${svg}
      DEPENDS ${svg}
      COMMENT "Rasterising ${rel}"
      VERBATIM)
    list(APPEND PT_CONTENT_PNGS ${png})
  endforeach()
elseif(PT_CONTENT_SVGS)
  message(WARNING "rsvg-convert not found: SVG pictures will be rasterised at run time")
endif()

add_custom_target(pt_content ALL DEPENDS ${PT_CONTENT_PNGS})
add_dependencies(pt_platform pt_content)
target_compile_definitions(pt_platform PRIVATE PT_GENERATED_CONTENT_DIR="${PT_GENERATED_CONTENT_DIR}")
