# The folders an install writes to, each checked before anything is written:
#   appdir    the program's own folder: PREFIX/KORVANT_INSTALL_APPDIR (or that, if absolute)
#   bindir    PREFIX/bin, for the korvant command
#   datahome  the launcher's, icons' and metainfo's: KORVANT_INSTALL_DATA_HOME from the
#             environment when set (tools/korvant.sh sets it from XDG_DATA_HOME), else
#             PREFIX/share
# Each must be an absolute path without control characters (a line break would end the
# launcher's Exec line), "%" (the desktop's launcher code looks for the program under the
# unexpanded name and refuses the launcher) or "\"; otherwise the install stops here with
# the reason. Included by the install rules (first, and by install_desktop_files.cmake),
# and run by tools/korvant.sh before it builds:
#   cmake -DCMAKE_INSTALL_PREFIX=PREFIX -DKORVANT_INSTALL_APPDIR=DIR -P install_folders.cmake

set(appdir "${CMAKE_INSTALL_PREFIX}/${KORVANT_INSTALL_APPDIR}")
if(IS_ABSOLUTE "${KORVANT_INSTALL_APPDIR}")
  set(appdir "${KORVANT_INSTALL_APPDIR}")
endif()
set(bindir "${CMAKE_INSTALL_PREFIX}/bin")
if(DEFINED ENV{KORVANT_INSTALL_DATA_HOME} AND NOT "$ENV{KORVANT_INSTALL_DATA_HOME}" STREQUAL "")
  set(datahome "$ENV{KORVANT_INSTALL_DATA_HOME}")
else()
  set(datahome "${CMAKE_INSTALL_PREFIX}/share")
endif()

string(ASCII 127 delete)
foreach(folder appdir bindir datahome)
  set(path "${${folder}}")
  set(why "")
  if(NOT IS_ABSOLUTE "${path}")
    set(why "is not an absolute path")
  elseif(path MATCHES "%")
    set(why "holds a \"%\", which a desktop launcher cannot name")
  elseif(path MATCHES "\\\\")
    set(why "holds a \"\\\", which a desktop launcher cannot name")
  elseif(path MATCHES "${delete}")
    set(why "holds a control character (such as a line break)")
  else()
    foreach(code RANGE 1 31)
      string(ASCII ${code} control)
      string(FIND "${path}" "${control}" at)
      if(at GREATER -1)
        set(why "holds a control character (such as a line break)")
        break()
      endif()
    endforeach()
  endif()
  if(why)
    message(FATAL_ERROR "Cannot install: the folder \"${path}\" ${why}. Nothing was written. "
                        "Install to folders without it (tools/korvant.sh: set "
                        "KORVANT_INSTALL_PREFIX, and XDG_DATA_HOME).")
  endif()
endforeach()
