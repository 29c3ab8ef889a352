# Shared build rules: one static library per source folder, its sources picked up by glob so a
# new file needs no CMake edit. A folder with QML files becomes a QML module of its own.

function(tarnovelle_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Globbed folders: when the set of files changes, moc must run again even though no file it
# already knew changed, or a new file's "<name>.moc" is never generated.
function(tarnovelle_autogen_refresh target)
  string(SHA1 digest "${ARGN}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  set(known ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha1)
  if(EXISTS ${known})
    file(READ ${known} previous)
  else()
    set(previous "")
  endif()
  if(NOT previous STREQUAL digest)
    file(REMOVE ${stamp})
    file(WRITE ${known} "${digest}")
  endif()
endfunction()

# tarnovelle_library(<target> [URI <qml uri>] [SINGLETONS a.qml ...] [RESOURCES files...] [DEPS targets...])
function(tarnovelle_library target)
  cmake_parse_arguments(ARG "" "URI" "DEPS;SINGLETONS;RESOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  qt_add_library(${target} STATIC ${sources})
  tarnovelle_autogen_refresh(${target} ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS_FOR_COROUTINES)
  tarnovelle_warnings(${target})
  if(ARG_URI)
    file(GLOB qml_files RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.qml)
    foreach(s IN LISTS ARG_SINGLETONS)
      set_source_files_properties(${s} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endforeach()
    string(REPLACE "." "/" uri_path "${ARG_URI}")
    # The modules below this one, so that the QML tools see the C++ types their views use.
    set(module_deps QtQuick)
    foreach(dep IN LISTS ARG_DEPS)
      if(TARGET ${dep})
        get_target_property(dep_uri ${dep} TARNOVELLE_QML_URI)
        if(dep_uri)
          list(APPEND module_deps ${dep_uri})
        endif()
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES TARNOVELLE_QML_URI ${ARG_URI})
    # The views are compiled when the program is built (qmlcachegen), so a page opens without
    # compiling its QML first: live TV's first rows after the first sign-in came 0.3-0.4 s later
    # with the views compiled at run time.
    qt_add_qml_module(${target}
      URI ${ARG_URI}
      OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${uri_path}
      VERSION 1.0
      DEPENDENCIES ${module_deps}
      RESOURCE_PREFIX /
      QML_FILES ${qml_files}
      RESOURCES ${ARG_RESOURCES})
    string(REPLACE "." "_" plugin_class "${ARG_URI}")
    set_property(GLOBAL APPEND PROPERTY TARNOVELLE_QML_PLUGINS "${target}plugin|${plugin_class}Plugin")
  endif()
endfunction()

# Links the given libraries into an executable, together with the QML plugins of those that
# are QML modules, and generates the header that imports those static plugins.
function(tarnovelle_link_app target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  get_property(plugins GLOBAL PROPERTY TARNOVELLE_QML_PLUGINS)
  set(imports "// Generated: static QML plugins linked into ${target}.\n#pragma once\n#include <QtQml/qqmlextensionplugin.h>\n")
  foreach(entry IN LISTS plugins)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 plugin_target)
    list(GET parts 1 plugin_class)
    string(REGEX REPLACE "plugin$" "" lib "${plugin_target}")
    if(lib IN_LIST ARGN)
      target_link_libraries(${target} PRIVATE ${plugin_target})
      string(APPEND imports "Q_IMPORT_QML_PLUGIN(${plugin_class})\n")
    endif()
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  file(CONFIGURE OUTPUT ${dir}/qml_plugin_imports.h CONTENT "${imports}")
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
