# Runs first at install time. The program reads and writes its files beside itself, so it must
# live in a folder of the user's: in a system folder it could not save anything.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(prefix STREQUAL "/" OR prefix STREQUAL "/opt" OR prefix MATCHES "/bin$"
   OR prefix MATCHES "^/(usr|bin|sbin|lib|lib32|lib64|etc|boot|dev|proc|sys|var)(/|$)")
  message(FATAL_ERROR
    "Dossier d'installation refusé : ${prefix}. Le Jeu de la vie garde ses fichiers à côté du "
    "programme ; installez-le dans un dossier à vous, par exemple :\n"
    "  cmake --install build/release --prefix ~/.local/opt/jeudelavie")
endif()
set(probe "$ENV{DESTDIR}${prefix}/.jeudelavie-essai")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${probe}" RESULT_VARIABLE failed
                OUTPUT_QUIET ERROR_QUIET)
if(failed OR NOT EXISTS "${probe}")
  message(FATAL_ERROR "Impossible d'écrire dans ${prefix} : choisissez un dossier à vous.")
endif()
file(REMOVE "${probe}")
