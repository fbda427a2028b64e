# The source folders are layers, lowest first; each may use only the ones
# before it. The program at the top wires them together and nothing uses it.
set(HUD_LAYERS core platform resources items overlay app program)

# A layer's code is compiled with an include path that holds links to its own
# folder and those of the layers below, and nothing else: an include of a
# higher layer's header does not compile ("No such file or directory").
function(hud_layer_include_path target layer)
  set(folder ${CMAKE_BINARY_DIR}/layer-includes/${layer})
  file(MAKE_DIRECTORY ${folder})
  foreach(visible IN LISTS HUD_LAYERS)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${visible} ${folder}/${visible} SYMBOLIC)
    if(visible STREQUAL layer)
      break()
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${folder})
endfunction()

# One static library per portable layer, hud_<layer>, from the .cpp files of its
# folder (not its subfolders), linked to the layer directly below it.
function(hud_layer_library layer below)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/*.cpp)
  add_library(hud_${layer} STATIC ${sources})
  hud_layer_include_path(hud_${layer} ${layer})
  if(below)
    target_link_libraries(hud_${layer} PUBLIC ${below})
  endif()
endfunction()
