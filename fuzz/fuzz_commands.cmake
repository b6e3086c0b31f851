if(TARGET jdlv_commands)
  jdlv_add_fuzzer(fuzz_commands SOURCES fuzz_commands.cpp LIBS jdlv_commands)
endif()
