# Runs vq-detect on TEXT with TERMS and compares its output with EXPECTED.
execute_process(COMMAND "${TOOL}" "${TEXT}" "${TERMS}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vq-detect ended with ${rc}: ${err}")
endif()
file(READ "${EXPECTED}" expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "vq-detect output differs from ${EXPECTED}\n--- got ---\n${out}")
endif()
