# chaxun_library(<target> ALIAS <namespace::name> [INTERFACE]
#                PUBLIC_HEADERS <headers, relative to the current folder>
#                SOURCES <files>)
#
# Builds one of the project's libraries so that the layering holds in the
# build: other targets reach only its public headers, through an include tree
# of links to them (<build>/include/<target>/<folder>/...); its own sources
# reach the whole folder through a private tree (<build>/include-private/...).
# Every header is included by its path from the repository root
# ("text/text.h", "service/ip/ip_kind.h") on both sides. Other targets link the
# ALIAS (chaxun::text). Tests, benchmarks and fuzz targets are white-box: their
# folders put the whole source tree on the include path.
function(chaxun_library name)
  cmake_parse_arguments(ARG "INTERFACE" "ALIAS" "PUBLIC_HEADERS;SOURCES" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(public_root ${CMAKE_BINARY_DIR}/include/${name})
  set(private_root ${CMAKE_BINARY_DIR}/include-private/${name})
  file(REMOVE_RECURSE ${public_root} ${private_root})
  foreach(header ${ARG_PUBLIC_HEADERS})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "${name}: public header ${header} does not exist")
    endif()
    get_filename_component(header_dir ${public_root}/${folder}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${header_dir})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public_root}/${folder}/${header} SYMBOLIC)
  endforeach()
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${public_root})
  else()
    get_filename_component(private_parent ${private_root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${private_parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${private_root}/${folder} SYMBOLIC)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${public_root} PRIVATE ${private_root})
  endif()
  add_library(${ARG_ALIAS} ALIAS ${name})
endfunction()

