# Writes a desktop entry from the template for a program directory.
#   jdlv_write_desktop_entry(<template> <output> <program directory>)
# The program path is quoted for Exec, with the escapes the desktop entry format asks for.
function(jdlv_write_desktop_entry template output dir)
  set(arg "${dir}/jeudelavie")
  # Inside a quoted argument \ " ` $ take a backslash, which the string level then doubles.
  string(REPLACE "\\" "\\\\\\\\" arg "${arg}")
  foreach(c "\"" "`" "$")
    string(REPLACE "${c}" "\\\\${c}" arg "${arg}")
  endforeach()
  string(REPLACE "%" "%%" arg "${arg}")
  set(JDLV_DESKTOP_EXEC "\"${arg}\"")
  string(REPLACE "\\" "\\\\" JDLV_DESKTOP_PATH "${dir}")
  configure_file("${template}" "${output}" @ONLY)
endfunction()
